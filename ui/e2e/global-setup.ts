import { existsSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { serveDist } from './static-server.ts';
import { E2E_PORT } from './port.ts';

const DIST = fileURLToPath(new URL('../dist', import.meta.url));
const HARNESS = fileURLToPath(new URL('../harness-dist', import.meta.url));

export default async function globalSetup(): Promise<() => Promise<void>> {
  // Page tests exercise the shipped bundle, never the dev server.
  if (!existsSync(`${DIST}/index.html`)) {
    throw new Error(`no build at ${DIST}: run "npm run build" first`);
  }
  if (!existsSync(`${HARNESS}/scene.html`)) {
    throw new Error(`no scene harness at ${HARNESS}: run "npm run build" first`);
  }
  const server = await serveDist(DIST, E2E_PORT, { '/harness/': HARNESS });
  return () => new Promise<void>((done) => server.close(() => done()));
}
