import { afterEach, beforeEach } from 'vitest';
import { setHostForTests } from '../../src/bridge/core.ts';
import { createFakeHost, type FakeHost } from '../../src/bridge/fake.ts';

/** A fresh fake host installed for each test of the calling file. */
export function useFakeHost(): () => FakeHost {
  let host: FakeHost | undefined;
  beforeEach(() => {
    host = createFakeHost();
    setHostForTests(host);
  });
  afterEach(() => {
    setHostForTests(null);
    host = undefined;
  });
  return () => {
    if (!host) throw new Error('useFakeHost() is only usable inside a test');
    return host;
  };
}
