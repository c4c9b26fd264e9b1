// Names of the events the host sends about a window; `window` is that window's label.
//   WINDOW_RESIZED  {width, height}
//   WINDOW_CREATED  {label}
export const WINDOW_RESIZED = "window:resized";
export const WINDOW_CREATED = "window:created";
