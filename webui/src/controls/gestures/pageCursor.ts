// A drag keeps its cursor wherever the pointer goes, over any element.
export function setPageCursor(cursor: string | null): void {
  const root = document.documentElement;
  if (cursor === null) {
    root.style.removeProperty("--page-cursor");
    root.classList.remove("page-cursor-forced");
  } else {
    root.style.setProperty("--page-cursor", cursor);
    root.classList.add("page-cursor-forced");
  }
}
