import { describe, expect, it } from 'vitest';
import { installPageHooks } from '../../src/app/boot.ts';
import { useFakeHost } from '../bridge/useFakeHost.ts';

const settle = () => new Promise((done) => setTimeout(done));

describe('installPageHooks', () => {
  const host = useFakeHost();

  it('makes the page transparent and counts errors and unhandled rejections by kind only', async () => {
    host().handle('record_diagnostic_event', null);
    installPageHooks();
    expect(document.documentElement.style.backgroundColor).toBe('transparent');
    expect(document.body.style.backgroundColor).toBe('transparent');

    window.dispatchEvent(new ErrorEvent('error', { message: 'secret detail' }));
    window.dispatchEvent(new Event('unhandledrejection'));
    await settle();
    expect(host().calls).toEqual([
      { command: 'record_diagnostic_event', args: { event: 'frontend_error' } },
      { command: 'record_diagnostic_event', args: { event: 'unhandled_rejection' } },
    ]);
  });
});
