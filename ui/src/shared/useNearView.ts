import { useEffect, useRef, useState } from 'react';

/** How far outside the visible part of the list a card still counts as near: the list's height. */
const NEAR_MARGIN = '100% 0px';

/** The element whose scrolling moves this one; the margin is that of its visible part. */
function scrollingParent(element: Element): Element | null {
  for (let parent = element.parentElement; parent; parent = parent.parentElement) {
    const { overflowY } = getComputedStyle(parent);
    if (overflowY === 'auto' || overflowY === 'scroll') return parent;
  }
  return null;
}

/**
 * Whether the element is in view or about to come into view as the list scrolls. True until the
 * first report, and where the page cannot tell, so the cards drawn first show their pictures at
 * once. The web view keeps a shown picture decoded for as long as its element holds it, so a card
 * far out of view lets go of its picture.
 */
export function useNearView<T extends Element>() {
  const ref = useRef<T>(null);
  const [near, setNear] = useState(true);
  useEffect(() => {
    const element = ref.current;
    if (!element || typeof IntersectionObserver !== 'function') return undefined;
    const observer = new IntersectionObserver(
      (entries) => {
        const last = entries[entries.length - 1];
        if (last) setNear(last.isIntersecting);
      },
      { root: scrollingParent(element), rootMargin: NEAR_MARGIN },
    );
    observer.observe(element);
    return () => observer.disconnect();
  }, []);
  return { ref, near };
}
