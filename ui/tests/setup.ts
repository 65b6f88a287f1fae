import { configure } from '@testing-library/react';

// waitFor and the findBy queries wait for their condition; their limit only stops a hang, so it is
// long enough for a machine whose every core is taken three times over (the default is 1 s).
configure({ asyncUtilTimeout: 30_000 });
