import { createServer, type Server } from 'node:http';
import { readFile, stat } from 'node:fs/promises';
import { extname, join, normalize, resolve, sep } from 'node:path';

const TYPES: Record<string, string> = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.ico': 'image/x-icon',
  '.woff2': 'font/woff2',
};

// Same policy as the native host, so an inline script in the build fails the page tests.
export const CONTENT_SECURITY_POLICY = "script-src 'self'";

async function resolveFile(root: string, urlPath: string): Promise<string | null> {
  const decoded = decodeURIComponent(urlPath.split('?')[0] ?? '/');
  const relative = normalize(decoded === '/' ? '/index.html' : decoded);
  const file = join(root, relative);
  if (file !== root && !file.startsWith(root + sep)) return null;
  try {
    return (await stat(file)).isFile() ? file : null;
  } catch {
    return null;
  }
}

/**
 * Serves a built `dist/` on the loopback interface the way the host's URI scheme does; `mounts`
 * serve other folders under URL prefixes (such as "/harness/").
 */
export async function serveDist(distDir: string, port: number, mounts: Record<string, string> = {}): Promise<Server> {
  const root = resolve(distDir);
  const mounted = Object.entries(mounts).map(([prefix, dir]) => ({ prefix, dir: resolve(dir) }));
  const locate = (url: string) => {
    const mount = mounted.find(({ prefix }) => url.startsWith(prefix));
    return mount ? resolveFile(mount.dir, `/${url.slice(mount.prefix.length)}`) : resolveFile(root, url);
  };
  const server = createServer((req, res) => {
    void (async () => {
      const file = await locate(req.url ?? '/').catch(() => null);
      if (!file) {
        res.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found');
        return;
      }
      res
        .writeHead(200, {
          'Content-Type': TYPES[extname(file)] ?? 'application/octet-stream',
          'Content-Security-Policy': CONTENT_SECURITY_POLICY,
          'Cache-Control': 'no-store',
        })
        .end(await readFile(file));
    })();
  });
  await new Promise<void>((ok, fail) => {
    server.once('error', fail);
    server.listen(port, '127.0.0.1', ok);
  });
  return server;
}
