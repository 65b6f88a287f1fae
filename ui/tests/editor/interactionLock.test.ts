import { describe, expect, it } from 'vitest';
import { createInteractionLock } from '../../src/editor/interactionLock.ts';

describe('the interaction lock', () => {
  it('is held from the first begin until as many ends, and never goes below 0', () => {
    const lock = createInteractionLock();
    lock.endInteraction();
    expect(lock.isInteractionLocked()).toBe(false);
    lock.beginInteraction();
    lock.beginInteraction();
    lock.endInteraction();
    expect(lock.isInteractionLocked()).toBe(true);
    lock.endInteraction();
    expect(lock.isInteractionLocked()).toBe(false);
    // An extra end at 0 must not leave the next begin unbalanced.
    lock.endInteraction();
    lock.beginInteraction();
    expect(lock.isInteractionLocked()).toBe(true);
  });
});
