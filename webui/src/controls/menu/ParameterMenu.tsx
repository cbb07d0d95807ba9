import { useEffect, useRef } from "react";
import { param } from "../../bridge/parameterHandles";
import { takeKeyboardHold } from "../../bridge/keyboard";
import { formatValue } from "../../params/formatters";
import { DISPLAY_LABELS } from "../../params/paramTables";
import { DESIGN_W, textPx } from "../../stage/design";
import { currentStage } from "../../stage/StageScale";
import { canRequest, requestControl } from "./controlRequests";
import { closeParameterMenu, useOpenParameterMenu, type MenuRequest } from "./parameterMenu";
import { useEscapeFirst } from "../useEscapeFirst";
import "./parameterMenu.css";

const MENU_W = 170;
const ITEM_H = 24;

interface Item {
  label: string;
  run: () => void;
}

function itemsFor(id: string): Item[] {
  const items: Item[] = [
    {
      label: "RESET TO DEFAULT",
      run: () => {
        if (!requestControl(id, "reset")) param(id).resetToDefault();
      },
    },
  ];
  if (canRequest(id, "edit")) items.push({ label: "TYPE A VALUE", run: () => requestControl(id, "edit") });
  return items;
}

// The page's own menu for a parameter, where the host offers none.
export function ParameterMenu(props: { designHeight: number }) {
  const request = useOpenParameterMenu();
  return request === null ? null : <OpenMenu key={`${request.id}@${request.x},${request.y}`} request={request} {...props} />;
}

function OpenMenu(props: { request: MenuRequest; designHeight: number }) {
  const { id } = props.request;
  const panel = useRef<HTMLDivElement>(null);
  const items = itemsFor(id);
  const height = 30 + items.length * ITEM_H;
  const scale = currentStage.scale > 0 ? currentStage.scale : 1;
  const left = Math.max(4, Math.min(props.request.x / scale, DESIGN_W - MENU_W - 4));
  const top = Math.max(4, Math.min(props.request.y / scale, props.designHeight - height - 4));

  // The keyboard stays in the page while the menu is open, and until what
  // it opened (a text field) has taken the focus.
  useEffect(() => {
    const release = takeKeyboardHold();
    return () => void window.setTimeout(release, 0);
  }, []);
  useEscapeFirst(closeParameterMenu);

  useEffect(() => {
    panel.current?.querySelector<HTMLElement>("[role=menuitem]")?.focus();
    const onPress = (e: PointerEvent) => {
      if (!panel.current?.contains(e.target as Node)) closeParameterMenu();
    };
    window.addEventListener("pointerdown", onPress, true);
    return () => window.removeEventListener("pointerdown", onPress, true);
  }, []);

  const onKeyDown = (e: React.KeyboardEvent) => {
    if (e.key !== "ArrowDown" && e.key !== "ArrowUp") return;
    e.preventDefault();
    const entries = [...(panel.current?.querySelectorAll<HTMLElement>("[role=menuitem]") ?? [])];
    const at = entries.indexOf(document.activeElement as HTMLElement);
    const next = (at + (e.key === "ArrowDown" ? 1 : entries.length - 1)) % entries.length;
    entries[next]?.focus();
  };

  const label = DISPLAY_LABELS[id] ?? id.toUpperCase();
  return (
    <div
      ref={panel}
      className="parameter-menu"
      role="menu"
      aria-label={`${label} menu`}
      style={{ left, top, width: MENU_W, fontSize: textPx(11) }}
      onKeyDown={onKeyDown}
      onContextMenu={(e) => e.preventDefault()}
    >
      <div className="parameter-menu-title">
        {label} <span>{formatValue(id, param(id).scaled())}</span>
      </div>
      {items.map((item) => (
        <button
          key={item.label}
          role="menuitem"
          className="parameter-menu-item"
          style={{ height: ITEM_H }}
          onClick={() => {
            closeParameterMenu();
            item.run();
          }}
        >
          {item.label}
        </button>
      ))}
    </div>
  );
}
