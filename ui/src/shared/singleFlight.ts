/** A job that runs one at a time; requests made while it runs collapse into one follow-up run. */
export interface SingleFlight {
  run(): void;
  /** No further runs start; a run in progress finishes on its own. */
  dispose(): void;
  /** Resolves once no run is in progress or waiting, whatever their outcome. */
  settled(): Promise<void>;
}

export function createSingleFlight(job: () => Promise<void>, onError: (error: unknown) => void): SingleFlight {
  let running = false;
  let again = false;
  let disposed = false;
  const waiters: (() => void)[] = [];

  const run = (): void => {
    if (disposed) return;
    if (running) {
      again = true;
      return;
    }
    running = true;
    const done = () => {
      running = false;
      if (again && !disposed) {
        again = false;
        run();
        return;
      }
      for (const resolve of waiters.splice(0)) resolve();
    };
    // Started on a fresh microtask so a job that throws at once still ends the flight.
    Promise.resolve()
      .then(job)
      .catch(onError)
      .finally(done);
  };

  return {
    run,
    dispose() {
      disposed = true;
      again = false;
    },
    settled() {
      if (!running) return Promise.resolve();
      return new Promise<void>((resolve) => waiters.push(resolve));
    },
  };
}
