import { useEffect, useRef } from 'react';

/**
 * Hands the latest `release` the mouse releases that reach the window itself rather than an
 * element of the scene.
 */
export function useWindowRelease(release: (event: MouseEvent) => void): void {
  const latestRelease = useRef(release);
  useEffect(() => {
    latestRelease.current = release;
  });

  useEffect(() => {
    // A release with the pointer over another monitor lies outside this viewport, so it reaches
    // no element of the scene; the window still hears it.
    const onWindowRelease = (event: MouseEvent) => {
      const target = event.target;
      if (target instanceof Element && target !== document.documentElement && target !== document.body) return;
      latestRelease.current(event);
    };
    window.addEventListener('mouseup', onWindowRelease);
    return () => window.removeEventListener('mouseup', onWindowRelease);
  }, []);
}
