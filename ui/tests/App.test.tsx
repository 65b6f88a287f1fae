import { afterEach, describe, expect, it } from 'vitest';
import { cleanup, render, screen } from '@testing-library/react';
import { App } from '../src/app/App.tsx';

afterEach(() => {
  cleanup();
  delete window.__TARN__;
});

describe('App', () => {
  it.each([
    { name: 'falls back to "browser" without a host', host: undefined, shown: 'browser' },
    { name: 'shows the label injected by the host', host: { label: 'main' }, shown: 'main' },
  ])('$name', ({ host, shown }) => {
    if (host) window.__TARN__ = host;
    render(<App />);
    expect(screen.getByRole('heading', { level: 1 }).textContent).toBe('Tarn Screenshot');
    expect(screen.getByTestId('window-label').textContent).toBe(shown);
  });
});
