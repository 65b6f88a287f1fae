import { Group, Image, Rect } from 'react-konva';
import type { CapturePage } from '../shared/screenshot.ts';
import type { Rect as Area } from '../editor/viewMath.ts';
import type { Picture } from '../shared/pictureDecode.ts';
import { PICTURE_CARD_NAME } from '../editor/exportOnOneCanvas.ts';

export interface PictureSurfaceProps {
  picture: Picture;
  /** The picture's rectangle on the stage. */
  area: Area;
  /** The monitors of a capture of several, in picture pixels; null draws one card. */
  pages: readonly CapturePage[] | null;
}

const card = {
  name: PICTURE_CARD_NAME,
  fill: '#ffffff',
  shadowColor: 'rgba(27, 34, 50, 0.16)',
  shadowBlur: 24,
  shadowOffsetX: 0,
  shadowOffsetY: 8,
  cornerRadius: 4,
  listening: true,
} as const;

/** White cards under the screenshot, one per monitor page, each with its part of the picture named "capture-surface". */
export function PictureSurface({ picture, area, pages }: PictureSurfaceProps) {
  // A large picture is decoded smaller than its own size; its pages are cut from it to scale.
  const decodedWidth = 'naturalWidth' in picture ? picture.naturalWidth : picture.width;
  const scale = area.width > 0 && decodedWidth > 0 ? decodedWidth / area.width : 1;
  if (!pages) {
    return (
      <>
        <Rect x={area.x} y={area.y} width={area.width} height={area.height} {...card} />
        <Image name="capture-surface" image={picture} x={area.x} y={area.y} width={area.width} height={area.height} />
      </>
    );
  }
  return (
    <>
      {pages.map((page, i) => {
        const x = area.x + page.x;
        const y = area.y + page.y;
        return (
          <Group key={i}>
            <Rect x={x} y={y} width={page.width} height={page.height} {...card} />
            <Image
              name="capture-surface"
              image={picture}
              x={x}
              y={y}
              width={page.width}
              height={page.height}
              crop={{ x: page.x * scale, y: page.y * scale, width: page.width * scale, height: page.height * scale }}
            />
          </Group>
        );
      })}
    </>
  );
}
