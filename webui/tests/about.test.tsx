import { fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import parameters from "../src/params/parameters.json";
import { AboutPopup } from "../src/app/AboutPopup";
import { ArrowText } from "../src/app/ArrowText";
import { DEFAULT_INITIALISATION, installEditorStandIn } from "./editorStandIn";

const w = window as unknown as Record<string, unknown>;

afterEach(() => {
  delete w.__JUCE__;
});

describe("the About box", () => {
  it("shows the version and closes with its button", () => {
    installEditorStandIn({ parameters, initialisation: { ...DEFAULT_INITIALISATION, pluginVersion: "1.2.3" } });
    const onClose = vi.fn();
    const { unmount } = render(<AboutPopup designHeight={494} onClose={onClose} />);
    expect(screen.getByRole("dialog", { name: "About VELMORA" }).textContent).toContain("Version 1.2.3");
    fireEvent.click(screen.getByRole("button", { name: "Close" }));
    expect(onClose).toHaveBeenCalledTimes(1);
    unmount();
  });
});

describe("arrows in text", () => {
  it("are drawn, and the text keeps its words around them", () => {
    const { container } = render(
      <p>
        <ArrowText text="FILTER → EFFECTS → OUT" />
      </p>,
    );
    expect(container.querySelectorAll("svg.arrow-glyph")).toHaveLength(2);
    expect(container.textContent).toBe("FILTER  EFFECTS  OUT");
    expect(container.textContent).not.toContain("→");
  });
});
