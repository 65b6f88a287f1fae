import { describe, expect, it } from 'vitest';
import { readPendingUpdateRecord } from '../../src/updater/pendingUpdateRecord.ts';

describe('readPendingUpdateRecord', () => {
  it.each<[string, string | null, unknown]>([
    ['a valid record', '{"sourceVersion":"0.1.36","targetVersion":"0.1.37","restartReady":false}', { sourceVersion: '0.1.36', targetVersion: '0.1.37', restartReady: false }],
    ['nothing stored', null, undefined],
    ['text that is no JSON', 'pending', undefined],
    ['a list', '["0.1.36","0.1.37"]', undefined],
    ['equal versions', '{"sourceVersion":"0.1.37","targetVersion":"0.1.37","restartReady":false}', undefined],
    ['restartReady that is no boolean', '{"sourceVersion":"0.1.36","targetVersion":"0.1.37","restartReady":"no"}', undefined],
    ['a missing version', '{"targetVersion":"0.1.37","restartReady":true}', undefined],
  ])('%s', (_name, text, record) => {
    expect(readPendingUpdateRecord(text)).toEqual(record);
  });
});
