export interface ListPlacement {
  top: number;
  left: number;
  width: number;
}

export interface InputRect {
  top: number;
  bottom: number;
  left: number;
  width: number;
}

const LIST_HEIGHT = 256;
const MARGIN = 8;
const GAP = 4;

/** Under the input, or above it when the list would run past the window's bottom. */
export function placeSuggestionList(rect: InputRect, windowWidth = window.innerWidth, windowHeight = window.innerHeight): ListPlacement {
  const width = Math.min(420, Math.max(280, rect.width));
  const left = Math.max(MARGIN, Math.min(rect.left, windowWidth - width - MARGIN));
  let top = rect.bottom + GAP;
  if (top + LIST_HEIGHT > windowHeight - MARGIN) top = Math.max(MARGIN, rect.top - LIST_HEIGHT - GAP);
  return { top, left, width };
}
