// `?realm-source` imports: a module graph bundled into one script, as text.
declare module "*?realm-source" {
  const source: string;
  export default source;
}
