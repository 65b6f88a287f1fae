import { describe, expect, it } from 'vitest';
import { createGestureLock } from '../../src/editor/gestureLock.ts';

function recorded() {
  const calls: string[] = [];
  const lock = createGestureLock({ onStart: () => calls.push('start'), onEnd: () => calls.push('end') });
  return { calls, lock };
}

describe('gesture lock', () => {
  it('reports a start once however many start events arrive, and the end once', () => {
    const { calls, lock } = recorded();
    expect([lock.begin(), lock.begin(), lock.end(), lock.end()]).toEqual([true, false, true, false]);
    expect(calls).toEqual(['start', 'end']);
  });

  it('a node removed mid-gesture releases the lock once', () => {
    const { calls, lock } = recorded();
    lock.begin();
    lock.release();
    lock.release();
    expect(calls).toEqual(['start', 'end']);
    expect(lock.running).toBe(false);
  });

  it('a node removed while idle reports nothing', () => {
    const { calls, lock } = recorded();
    lock.release();
    expect(calls).toEqual([]);
  });
});
