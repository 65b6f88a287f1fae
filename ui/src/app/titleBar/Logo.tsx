export interface LogoProps {
  /** Width and height in CSS pixels. */
  size?: number;
  className?: string;
}

const grey = '#a9b2bc';
const red = '#bc2026';

/**
 * The product mark: a navy rounded square with the corner brackets of a capture frame (the
 * top-right one red) around the initials. Drawn as paths, so it looks the same without fonts.
 */
export function Logo({ size = 28, className }: LogoProps) {
  return (
    <svg
      role="img"
      aria-label="TarnScreenshot"
      width={size}
      height={size}
      viewBox="0 0 64 64"
      xmlns="http://www.w3.org/2000/svg"
      {...(className !== undefined && { className })}
    >
      <rect width="64" height="64" rx="15" fill="#1b2232" />
      <g fill="none" strokeWidth="4" strokeLinecap="round" strokeLinejoin="round">
        <path d="M10 21V14a4 4 0 0 1 4-4h7" stroke={grey} />
        <path d="M43 10h7a4 4 0 0 1 4 4v7" stroke={red} />
        <path d="M54 43v7a4 4 0 0 1-4 4h-7" stroke={grey} />
        <path d="M21 54h-7a4 4 0 0 1-4-4v-7" stroke={grey} />
      </g>
      <path d="M16.5 22.5H30v4.6h-4.45V42h-4.6V27.1h-4.45z" fill={red} />
      <path
        d="M46 25.6c-1.4-1.9-3.5-3.1-6-3.1-3.6 0-6 2.1-6 5.2 0 6.6 10.6 4.1 10.6 8.9 0 1.6-1.6 2.8-4 2.8-2.1 0-3.9-0.9-5.2-2.6"
        fill="none"
        stroke="#fff"
        strokeWidth="4.2"
        strokeLinecap="round"
        strokeLinejoin="round"
      />
    </svg>
  );
}
