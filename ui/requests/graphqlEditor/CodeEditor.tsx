import { CodeEditor as SharedCodeEditor, type CodeEditorInstance } from "../../foundation/codeEditor";
import { registerGraphqlLanguage, type MonacoApi } from "./graphqlLanguage";

export interface CodeEditorProps {
  value: string;
  language: string;
  /** "vs" or "vs-dark". */
  theme: string;
  onChange(value: string): void;
  /** Called once the editor exists, with the editor library it came from. */
  onOpen?(editor: CodeEditorInstance, monaco: MonacoApi): void;
  ariaLabel?: string;
}

const OPTIONS = { scrollbar: { verticalScrollbarSize: 8, horizontalScrollbarSize: 8 } } as const;

/** An editable code editor; a plain text field stands in until it has loaded. */
export function CodeEditor({ ariaLabel, onOpen, language, ...props }: CodeEditorProps) {
  return (
    <SharedCodeEditor
      {...props}
      language={language}
      label={ariaLabel}
      options={OPTIONS}
      className="size-full min-h-[200px] overflow-hidden"
      plainClassName="size-full min-h-[200px] resize-none bg-transparent p-2.5 font-mono text-[13px] outline-none"
      onOpen={(editor, monaco) => {
        if (language === "graphql") {
          registerGraphqlLanguage(monaco);
          // The model was made before the language existed; give it the language now.
          const model = editor.getModel();
          if (model) monaco.editor.setModelLanguage(model, language);
        }
        onOpen?.(editor, monaco);
      }}
    />
  );
}
