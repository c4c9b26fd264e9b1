import { useEffect, useRef, useState } from "react";
import { textHead } from "../workers";
import { PlainText, STAND_IN_CHARS, type CodeEditorProps } from "./CodeEditor";
import { createModelInTasks, LARGE_MODEL_CHARS } from "./modelInTasks";
import { monaco, monacoApi } from "./monaco";

/*
 * Work an editable editor would do again after every key or caret move, for what is of little use while
 * typing: links are found on a worker holding a copy of the text, sent every key (and a click on one
 * opens nothing in the desktop window); the scopes pinned over a scrolled text are the language
 * service's outline, asked again after each edit; the light bulb asks the language service for fixes at
 * every caret move (Ctrl+. still lists them). Read-only views, which take no keys, keep all three.
 */
const EDITING: monaco.editor.IEditorOptions = { links: false, stickyScroll: { enabled: false }, lightbulb: { enabled: "off" as monaco.editor.ShowLightbulbIconMode } };
// The library's defaults, for an editor made read-only after it was made editable.
const VIEWING: monaco.editor.IEditorOptions = { links: true, stickyScroll: { enabled: true }, lightbulb: { enabled: "onCode" as monaco.editor.ShowLightbulbIconMode } };
/** Those of the above that the owner's options leave to this editor. */
function whileEditing(readOnly: boolean, options: monaco.editor.IEditorOptions | undefined): monaco.editor.IEditorOptions {
  const chosen = readOnly ? VIEWING : EDITING;
  return options ? Object.fromEntries(Object.entries(chosen).filter(([name]) => !(name in options))) : chosen;
}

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
  const latest = useRef({ onChange, onSave, value, language });
  latest.current = { onChange, onSave, value, language };
  const applying = useRef(false);
  // The text the model holds, kept so a draw need not read a large model back to compare.
  const held = useRef(value);
  // While a long text's model is built its beginning stands in, as before the editor loaded.
  const [building, setBuilding] = useState(false);

  useEffect(() => {
    const element = host.current;
    if (!element) return;
    let created: monaco.editor.IStandaloneCodeEditor | null = null;
    let subscription: monaco.IDisposable | null = null;
    let closed = false;
    const open = (built: monaco.editor.ITextModel | null) => {
      // A path already open in another editor keeps its model there; this one gets a model of its own.
      const uri = path ? monaco.Uri.file(path) : null;
      const model = built ?? (uri && !monaco.editor.getModel(uri) ? monaco.editor.createModel(value, language, uri) : null);
      const editorOptions: monaco.editor.IStandaloneEditorConstructionOptions = {
        // Section headers are drawn in the minimap only, but looked for on a worker holding a copy of the text.
        minimap: { enabled: false, showMarkSectionHeaders: false, showRegionSectionHeaders: false },
        // No plain words of the text itself among the suggestions: finding them keeps a copy of the text on a
        // worker, sent a message on every key, and opens the list over the text while words are typed.
        wordBasedSuggestions: "off",
        // Colour swatches for any text that looks like a colour are found on a worker holding a copy of the
        // text, sent every key; the languages' own colour providers stay.
        defaultColorDecorators: "never",
        // The script language service is asked for inline hints after every edit, and answers none: its
        // hint settings are all off.
        inlayHints: { enabled: "off" },
        fontSize: 13,
        wordWrap: "on",
        scrollBeyondLastLine: false,
        automaticLayout: true,
        ...whileEditing(readOnly, options),
        ...options,
        theme,
        readOnly,
        formatOnPaste,
        ariaLabel: label,
      };
      const opened = monaco.editor.create(element, model ? { ...editorOptions, model } : { ...editorOptions, value, language });
      created = opened;
      editor.current = opened;
      held.current = value;
      subscription = opened.onDidChangeModelContent(() => {
        if (applying.current) return;
        const text = opened.getValue();
        held.current = text;
        if (text !== latest.current.value) latest.current.onChange?.(text);
      });
      // Without a save handler Ctrl+S is left to the page.
      if (onSave) opened.addCommand(monaco.KeyMod.CtrlCmd | monaco.KeyCode.KeyS, () => latest.current.onSave?.());
      onOpen?.(opened, monacoApi);
    };
    if (value.length <= LARGE_MODEL_CHARS) open(null);
    else {
      setBuilding(true);
      void createModelInTasks(value, language, () => closed).then((model) => {
        if (!model) return;
        open(model);
        setBuilding(false);
        // What changed while the model was being built.
        const current = latest.current;
        if (current.value !== value) setText(current.value);
        if (model.getLanguageId() !== current.language) monaco.editor.setModelLanguage(model, current.language);
      });
    }
    return () => {
      closed = true;
      subscription?.dispose();
      // The editor first: its features still read the model while they let go of it.
      const opened = created as monaco.editor.IStandaloneCodeEditor | null;
      const model = opened?.getModel();
      opened?.dispose();
      model?.dispose();
      editor.current = null;
    };
    // Built once per mount; the owner remounts it (by key) when scroll and folds must reset.
  }, []);

  // A change from outside (Beautify, a reload) replaces the text without echoing it back.
  const setText = (next: string) => {
    const current = editor.current;
    const model = current?.getModel();
    if (!current || !model || held.current === next) return;
    applying.current = true;
    try {
      if (current.getOption(monaco.editor.EditorOption.readOnly)) model.setValue(next);
      else current.executeEdits("store", [{ range: model.getFullModelRange(), text: next }]);
      held.current = next;
    } finally {
      applying.current = false;
    }
  };

  useEffect(() => setText(value), [value]);

  useEffect(() => {
    const model = editor.current?.getModel();
    if (model && model.getLanguageId() !== language) monaco.editor.setModelLanguage(model, language);
  }, [language]);

  useEffect(() => {
    editor.current?.updateOptions({ ...whileEditing(readOnly, options), readOnly, formatOnPaste });
  }, [readOnly, formatOnPaste]);

  useEffect(() => {
    monaco.editor.setTheme(theme);
  }, [theme]);

  return (
    <div ref={host} {...{ [marker]: language }} className={className} style={style}>
      {building ? (
        <pre data-plain-editor className="size-full min-h-0 overflow-hidden whitespace-pre-wrap break-words p-2.5 font-mono text-xs">
          <PlainText value={textHead(value, STAND_IN_CHARS)} />
        </pre>
      ) : null}
    </div>
  );
}
