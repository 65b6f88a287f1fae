import { useLayoutEffect, useRef, useState, type CSSProperties } from 'react';
import {
  ArrowRight,
  Check,
  ChevronDown,
  Circle,
  Copy,
  Droplets,
  Grid3x3,
  Hash,
  Highlighter,
  MessageSquare,
  Minus,
  MousePointer,
  Pencil,
  RectangleHorizontal,
  Redo2,
  Save,
  Square,
  Type,
  Undo2,
  X,
  type LucideIcon,
} from 'lucide-react';
import type { Rect } from '../overlay/overlayGeometry.ts';
import type { Size } from '../shared/annotation/types.ts';
import { copyShortcutLabel, saveShortcutLabel, withShortcut } from './editorKeys.ts';
import { ASSUMED_TOOLBAR, placeSaveMenu, placeToolbar } from './editorPlacement.ts';
import { QUICK_STROKE_WIDTHS, QUICK_SWATCHES, QUICK_TOOLS, quickEditorPalette as palette, type QuickTool } from './quickEditorTools.ts';
import { Tooltip } from '../editor/Tooltip.tsx';
import { SaveMenu } from './SaveMenu.tsx';
import { disabledLook, roundButton, ToolbarIconButton as IconButton } from './ToolbarIconButton.tsx';

const TOOL_ICONS: Record<QuickTool, LucideIcon> = {
  select: MousePointer,
  arrow: ArrowRight,
  line: Minus,
  rectangle: RectangleHorizontal,
  ellipse: Circle,
  freehand: Pencil,
  text: Type,
  textbox: Square,
  speech: MessageSquare,
  blur: Droplets,
  pixelate: Grid3x3,
  highlight: Highlighter,
  step: Hash,
};

export interface QuickToolbarProps {
  region: Rect;
  view: Size;
  tool: QuickTool;
  color: string;
  strokeWidth: number;
  annotationCount: number;
  redoCount: number;
  isReady: boolean;
  copying: boolean;
  saving: boolean;
  onTool(tool: QuickTool): void;
  onColor(color: string): void;
  onStrokeWidth(width: number): void;
  onUndo(): void;
  onRedo(): void;
  onCopy(): void;
  onSaveToDownloads(): void;
  onSaveAs(): void;
  onClose(): void;
}

// The row wraps between these groups only, so no swatch or button is left alone on a row.
const group: CSSProperties = { display: 'flex', alignItems: 'center', gap: 7, flex: 'none' };
const divider: CSSProperties = { width: 1, alignSelf: 'stretch', background: 'rgba(255,255,255,0.24)', flex: 'none' };

const TOOLBAR_ID = 'quick-toolbar';

/** Where the toolbar is drawn, for the forms that must not cover it. */
export function quickToolbarBox(): DOMRect | null {
  return document.querySelector(`[data-testid="${TOOLBAR_ID}"]`)?.getBoundingClientRect() ?? null;
}

/** The quick editor's floating toolbar: tools, colours, stroke width, history, copy, save and close. */
export function QuickToolbar(props: QuickToolbarProps) {
  const container = useRef<HTMLDivElement>(null);
  const arrowHalf = useRef<HTMLButtonElement>(null);
  const [measured, setMeasured] = useState<Size>(ASSUMED_TOOLBAR);
  const [menuAt, setMenuAt] = useState<{ left: number; top: number } | null>(null);

  const measure = () => {
    const box = container.current?.getBoundingClientRect();
    if (!box) return;
    const next = { width: Math.ceil(box.width), height: Math.ceil(box.height) };
    setMeasured((last) => (last.width === next.width && last.height === next.height ? last : next));
  };
  const { tool, annotationCount, redoCount, color, strokeWidth } = props;
  useLayoutEffect(measure, [tool, annotationCount, redoCount, color, strokeWidth]);
  useLayoutEffect(() => {
    const element = container.current;
    if (!element || typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    return () => observer.disconnect();
  }, []);

  const place = placeToolbar(props.region, props.view, measured);
  const saveDisabled = props.saving || !props.isReady;
  const copyDisabled = props.copying || !props.isReady;
  const saveLabel = withShortcut('Save to Downloads', saveShortcutLabel());
  const copyLabel = withShortcut('Copy', copyShortcutLabel());
  const saveHalf = (corner: 'left' | 'right'): CSSProperties => ({
    height: 32,
    border: 'none',
    background: palette.surface,
    color: palette.secondary,
    display: 'inline-flex',
    alignItems: 'center',
    justifyContent: 'center',
    padding: 0,
    cursor: 'pointer',
    ...(corner === 'right' ? { borderTopRightRadius: 5, borderBottomRightRadius: 5 } : { borderTopLeftRadius: 5, borderBottomLeftRadius: 5 }),
    ...disabledLook(saveDisabled),
  });

  const toggleMenu = () => {
    const box = arrowHalf.current?.getBoundingClientRect();
    if (!box) return;
    // The first tool button stands in the toolbar's first row.
    const firstRowTop = container.current?.querySelector('button')?.getBoundingClientRect().top;
    setMenuAt((open) => (open ? null : placeSaveMenu(box, props.view, firstRowTop)));
  };

  return (
    <div
      ref={container}
      data-testid={TOOLBAR_ID}
      onMouseDown={(event) => event.stopPropagation()}
      style={{ position: 'fixed', left: place.left, top: place.top, width: place.width, maxHeight: place.maxHeight, maxWidth: 'calc(100vw - 24px)', overflowY: 'auto', zIndex: 60 }}
    >
      <div
        role="toolbar"
        aria-label="Quick edit"
        style={{
          display: 'flex',
          flexWrap: 'wrap',
          alignItems: 'center',
          gap: 7,
          padding: 6,
          borderRadius: 18,
          background: 'rgba(27, 34, 50, 0.94)',
          border: '1px solid rgba(255,255,255,0.24)',
          boxShadow: '0 18px 42px rgba(17, 24, 39, 0.34)',
          boxSizing: 'border-box',
          width: '100%',
        }}
      >
        <div style={group}>
          {QUICK_TOOLS.map((info) => {
            const Icon = TOOL_ICONS[info.tool];
            const active = info.tool === tool;
            const label = withShortcut(info.label, info.key);
            return (
              <button
                key={info.tool}
                type="button"
                className={active ? 'tarn-icon-button active-ring' : 'tarn-icon-button'}
                aria-label={label}
                aria-pressed={active}
                title={label}
                onClick={() => props.onTool(info.tool)}
                style={roundButton(active)}
              >
                <Icon size={16} />
              </button>
            );
          })}
        </div>
        <div style={group}>
          <div style={divider} />
          {QUICK_SWATCHES.map((swatch) => (
            <button
              key={swatch}
              type="button"
              title={swatch}
              aria-label={swatch}
              aria-pressed={swatch === color}
              onClick={() => props.onColor(swatch)}
              style={{
                width: 26,
                height: 26,
                // Round, not stretched to the page's general button height.
                minHeight: 26,
                borderRadius: 999,
                background: swatch,
                border: swatch === color ? '2px solid #ffffff' : '1px solid rgba(255,255,255,0.35)',
                padding: 0,
                cursor: 'pointer',
                flex: 'none',
              }}
            />
          ))}
          <span style={{ position: 'relative', display: 'inline-flex', flex: 'none' }}>
            <select
              title="Stroke width"
              aria-label="Stroke width"
              value={strokeWidth}
              onChange={(event) => props.onStrokeWidth(Number(event.target.value))}
              style={{
                height: 30,
                borderRadius: 999,
                border: '1px solid rgba(255,255,255,0.2)',
                background: palette.secondaryLight,
                color: 'white',
                fontSize: 12,
                fontWeight: 700,
                // Drawn by the page, not the desktop theme, whose light box would hide the white text.
                appearance: 'none',
                padding: '0 24px 0 10px',
                cursor: 'pointer',
              }}
            >
              {QUICK_STROKE_WIDTHS.map((width) => (
                <option key={width} value={width} style={{ background: palette.secondaryLight, color: 'white' }}>{`${width}px`}</option>
              ))}
            </select>
            <ChevronDown size={13} color="white" aria-hidden="true" style={{ position: 'absolute', right: 8, top: 'calc(50% - 6.5px)', pointerEvents: 'none' }} />
          </span>
        </div>
        <div style={group}>
          <div style={divider} />
          <IconButton label="Undo" onClick={props.onUndo} disabled={annotationCount === 0}>
            <Undo2 size={16} />
          </IconButton>
          <IconButton label="Redo" onClick={props.onRedo} disabled={redoCount === 0}>
            <Redo2 size={16} />
          </IconButton>
          <IconButton label={copyLabel} onClick={props.onCopy} disabled={copyDisabled}>
            <Copy size={16} />
          </IconButton>
          {/* The page's own tip, not the window system's: that one is drawn over the save menu. */}
          <Tooltip label={saveLabel} placement="below" disabled={saveDisabled} suppressed={menuAt !== null} className="flex-none">
            <div style={{ display: 'inline-flex', flex: 'none' }}>
              <button
                type="button"
                aria-label={saveLabel}
                disabled={saveDisabled}
                onClick={() => {
                  setMenuAt(null);
                  props.onSaveToDownloads();
                }}
                style={{ ...saveHalf('left'), width: 34 }}
              >
                {props.saving ? <Check size={16} /> : <Save size={16} />}
              </button>
              <button
                ref={arrowHalf}
                type="button"
                aria-label="Save options"
                aria-haspopup="menu"
                aria-expanded={menuAt !== null}
                disabled={saveDisabled}
                onClick={toggleMenu}
                style={{ ...saveHalf('right'), width: 23, marginLeft: -1 }}
              >
                <ChevronDown size={13} />
              </button>
            </div>
          </Tooltip>
          <IconButton label="Close" onClick={props.onClose}>
            <X size={16} />
          </IconButton>
        </div>
      </div>
      {menuAt && (
        <SaveMenu
          at={menuAt}
          disabled={saveDisabled}
          saving={props.saving}
          anchor={arrowHalf}
          onDismiss={() => setMenuAt(null)}
          onSaveAs={() => {
            setMenuAt(null);
            arrowHalf.current?.focus();
            props.onSaveAs();
          }}
        />
      )}
    </div>
  );
}
