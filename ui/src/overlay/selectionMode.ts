/** A selection starts as a region selection and turns into a scrolling one at most once. */
export type SelectionMode = 'region' | 'scrolling';
