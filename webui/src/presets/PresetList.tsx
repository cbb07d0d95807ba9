import { useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";
import { takeKeyboardHold } from "../bridge/keyboard";
import { useEscapeFirst } from "../controls/useEscapeFirst";
import {
  LIST_END_SPACE,
  ROW_HEIGHT,
  flattenFolders,
  folderPathOf,
  listHeight,
  presetsIn,
  type TreeNode,
} from "./presetTree";
import { ScrollColumn } from "./ScrollColumn";

const FOLDER_COLUMN = 165;
const PRESET_COLUMN = 215;

// Scrolls a column only as far as needed to show a row.
function reveal(column: HTMLElement | null, row: Element | null | undefined) {
  if (column === null || !(row instanceof HTMLElement)) return;
  const top = row.offsetTop;
  const bottom = top + row.offsetHeight;
  if (top < column.scrollTop) column.scrollTop = top;
  else if (bottom > column.scrollTop + column.clientHeight) column.scrollTop = bottom - column.clientHeight;
}

export interface PresetListProps {
  tree: TreeNode[];
  names: string[];
  folders: string[];
  loaded: number;
  onLoad: (index: number) => void;
  onClose: () => void;
  // Presses inside these elements do not close the list.
  inside: () => (Element | null)[];
}

// The open preset browser: folders (and the presets outside any folder) on
// the left, the chosen folder's presets on the right.
export function PresetList(props: PresetListProps) {
  const { tree, loaded } = props;
  const allFolders = useMemo(() => flattenFolders(tree), [tree]);
  const topLevel = useMemo(() => presetsIn(tree, ""), [tree]);
  const [selected, setSelected] = useState<string | null>(() => {
    const path = folderPathOf(props.folders, loaded);
    return path === "" ? null : path;
  });
  const left = useRef<HTMLDivElement>(null);
  const right = useRef<HTMLDivElement>(null);
  const panel = useRef<HTMLDivElement>(null);
  const height = listHeight(tree);
  const latest = useRef(props);
  latest.current = props;

  // The folder whose presets are on the right: none chosen means the first
  // folder, or the top level when there are no folders.
  const shownPath = selected ?? allFolders[0]?.path ?? "";
  const shownPresets = presetsIn(tree, shownPath);

  // The page keeps the keyboard while the list is open, for Escape.
  useEffect(() => takeKeyboardHold(), []);

  useEscapeFirst(() => latest.current.onClose());

  useEffect(() => {
    const onPress = (e: PointerEvent) => {
      const target = e.target as Node;
      if (panel.current?.contains(target)) return;
      if (latest.current.inside().some((el) => el?.contains(target))) return;
      latest.current.onClose();
    };
    window.addEventListener("pointerdown", onPress, true);
    return () => window.removeEventListener("pointerdown", onPress, true);
  }, []);

  // On opening, bring the loaded preset into view in both columns, and give
  // it the focus, so the arrows start from it.
  useEffect(() => {
    const leftRow =
      selected !== null
        ? left.current?.querySelector(`[data-folder="${CSS.escape(selected)}"]`)
        : left.current?.querySelector(`[data-preset="${loaded}"]`);
    const rightRow = right.current?.querySelector(`[data-preset="${loaded}"]`);
    ((rightRow ?? leftRow) as HTMLElement | null | undefined)?.focus({ preventScroll: true });
    const frame = window.requestAnimationFrame(() => {
      reveal(left.current, leftRow);
      reveal(right.current, rightRow);
    });
    return () => window.cancelAnimationFrame(frame);
    // only when the list opens
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  // A new folder's presets start at the top.
  const firstShown = useRef(true);
  useLayoutEffect(() => {
    if (firstShown.current) {
      firstShown.current = false;
      return;
    }
    if (right.current) right.current.scrollTop = 0;
  }, [shownPath]);

  const load = (index: number) => {
    props.onLoad(index);
    props.onClose();
  };

  // The arrows walk a column (a folder is shown as soon as it is reached),
  // Right and Left move between the columns, Enter loads or opens.
  const rowsOf = (column: HTMLElement | null) => [...(column?.querySelectorAll<HTMLElement>("[role=option]") ?? [])];
  const focusRow = (column: HTMLElement | null, row: HTMLElement | undefined) => {
    if (row === undefined) return;
    row.focus({ preventScroll: true });
    reveal(column, row);
    if (row.dataset.folder !== undefined) setSelected(row.dataset.folder);
  };
  const onKeyDown = (e: React.KeyboardEvent) => {
    const row = document.activeElement as HTMLElement | null;
    const inLeft = left.current?.contains(row) ?? false;
    const column = inLeft ? left.current : right.current;
    const rows = rowsOf(column);
    const at = row ? rows.indexOf(row) : -1;
    const into = (target: HTMLElement | null) => {
      const targetRows = rowsOf(target);
      focusRow(target, targetRows.find((r) => r.getAttribute("aria-selected") === "true") ?? targetRows[0]);
    };
    switch (e.key) {
      case "ArrowDown":
        focusRow(column, rows[Math.min(rows.length - 1, at + 1)]);
        break;
      case "ArrowUp":
        focusRow(column, rows[Math.max(0, at - 1)]);
        break;
      case "Home":
        focusRow(column, rows[0]);
        break;
      case "End":
        focusRow(column, rows.at(-1));
        break;
      case "ArrowRight":
        if (inLeft) into(right.current);
        break;
      case "ArrowLeft":
        if (!inLeft) into(left.current);
        break;
      case "Enter":
        if (row?.dataset.preset !== undefined) load(Number(row.dataset.preset));
        else if (inLeft) into(right.current);
        break;
      default:
        return;
    }
    e.preventDefault();
  };

  return (
    <div
      ref={panel}
      className="preset-list"
      style={{ width: FOLDER_COLUMN + PRESET_COLUMN }}
      onPointerDown={(e) => e.stopPropagation()}
      onKeyDown={onKeyDown}
    >
      <div className="preset-list-column" style={{ width: FOLDER_COLUMN }}>
        <ScrollColumn ref={left} height={height} label="Preset categories">
          <div style={{ height: LIST_END_SPACE / 2 }} />
          {topLevel.map((p) => (
            <div
              key={`p${p.index}`}
              role="option"
              tabIndex={-1}
              aria-selected={p.index === loaded}
              data-preset={p.index}
              className={`preset-row preset-row-top ${p.index === loaded ? "is-loaded" : ""}`}
              style={{ height: ROW_HEIGHT, paddingLeft: 8 }}
              onClick={() => load(p.index)}
            >
              {p.name}
            </div>
          ))}
          {allFolders.map((f) => (
            <div
              key={`f${f.path}`}
              role="option"
              tabIndex={-1}
              aria-selected={f.path === shownPath}
              data-folder={f.path}
              className={`preset-row preset-row-folder ${f.path === shownPath ? "is-selected" : ""}`}
              style={{ height: ROW_HEIGHT, paddingLeft: 8 + 10 * f.depth }}
              onClick={() => setSelected(f.path)}
              onPointerEnter={() => setSelected(f.path)}
            >
              {f.name}
            </div>
          ))}
          <div style={{ height: LIST_END_SPACE / 2 }} />
        </ScrollColumn>
      </div>
      <div className="preset-list-column" style={{ width: PRESET_COLUMN }}>
        <ScrollColumn ref={right} height={height} label="Presets">
          <div style={{ height: LIST_END_SPACE / 2 }} />
          {shownPresets.map((p) => (
            <div
              key={p.index}
              role="option"
              tabIndex={-1}
              aria-selected={p.index === loaded}
              data-preset={p.index}
              className={`preset-row preset-row-preset ${p.index === loaded ? "is-loaded" : ""}`}
              style={{ height: ROW_HEIGHT }}
              onClick={() => load(p.index)}
            >
              <span className="preset-check" aria-hidden="true">
                {p.index === loaded ? "✓" : ""}
              </span>
              {p.name}
            </div>
          ))}
          <div style={{ height: LIST_END_SPACE / 2 }} />
        </ScrollColumn>
      </div>
    </div>
  );
}
