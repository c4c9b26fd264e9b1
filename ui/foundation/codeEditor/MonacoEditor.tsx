import { useEffect, useRef } from "react";
import type { CodeEditorProps } from "./CodeEditor";
import { monaco, monacoApi } from "./monaco";

/** The code editor itself; load it through CodeEditor so it stays off the boot path. */
export default function MonacoEditor({
  value,
  onChange,
  language,
  theme,
  readOnly = false,
  onSave,
  formatOnPaste = false,
  onOpen,
  label,
  path,
  options,
  marker = "data-code-editor",
  className = "size-full min-h-0 overflow-hidden",
  style,
}: CodeEditorProps) {
  const host = useRef<HTMLDivElement>(null);
  const editor = useRef<monaco.editor.IStandaloneCodeEditor | null>(null);
  // Handlers change on every draw; the editor's commands read the latest ones.
  const latest = useRef({ onChange, onSave, value });
  latest.current = { onChange, onSave, value };
  const applying = useRef(false);
  // The text the model holds, kept so a draw need not read a large model back to compare.
  const held = useRef(value);

  useEffect(() => {
    if (!host.current) return;
    // A path already open in another editor keeps its model there; this one gets a model of its own.
    const uri = path ? monaco.Uri.file(path) : null;
    const model = uri && !monaco.editor.getModel(uri) ? monaco.editor.createModel(value, language, uri) : undefined;
    const created = monaco.editor.create(host.current, {
      minimap: { enabled: false },
      fontSize: 13,
      wordWrap: "on",
      scrollBeyondLastLine: false,
      automaticLayout: true,
      ...options,
      ...(model ? { model } : { value, language }),
      theme,
      readOnly,
      formatOnPaste,
      ariaLabel: label,
    });
    editor.current = created;
    held.current = value;
    const subscription = created.onDidChangeModelContent(() => {
      if (applying.current) return;
      const text = created.getValue();
      held.current = text;
      if (text !== latest.current.value) latest.current.onChange?.(text);
    });
    // Without a save handler Ctrl+S is left to the page.
    if (onSave) created.addCommand(monaco.KeyMod.CtrlCmd | monaco.KeyCode.KeyS, () => latest.current.onSave?.());
    onOpen?.(created, monacoApi);
    return () => {
      subscription.dispose();
      // The editor first: its features still read the model while they let go of it.
      const model = created.getModel();
      created.dispose();
      model?.dispose();
      editor.current = null;
    };
    // Built once per mount; the owner remounts it (by key) when scroll and folds must reset.
  }, []);

  useEffect(() => {
    const current = editor.current;
    const model = current?.getModel();
    if (!current || !model || held.current === value) return;
    // A change from outside (Beautify, a reload) replaces the text without echoing it back.
    applying.current = true;
    try {
      if (current.getOption(monaco.editor.EditorOption.readOnly)) model.setValue(value);
      else current.executeEdits("store", [{ range: model.getFullModelRange(), text: value }]);
      held.current = value;
    } finally {
      applying.current = false;
    }
  }, [value]);

  useEffect(() => {
    const model = editor.current?.getModel();
    if (model && model.getLanguageId() !== language) monaco.editor.setModelLanguage(model, language);
  }, [language]);

  useEffect(() => {
    editor.current?.updateOptions({ readOnly, formatOnPaste });
  }, [readOnly, formatOnPaste]);

  useEffect(() => {
    monaco.editor.setTheme(theme);
  }, [theme]);

  return <div ref={host} {...{ [marker]: language }} className={className} style={style} />;
}
