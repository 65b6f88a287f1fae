/** Stands in for the update banner until it is built; it shows nothing while no update is pending. */
export function UpdateBanner() {
  return null;
}
