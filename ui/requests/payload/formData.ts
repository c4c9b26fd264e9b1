import { formFieldFilePaths, type FormDataField } from "../../foundation/model";
import type { FormDataPart } from "../../foundation/host";

/** One part per text field and one per chosen file; disabled fields keep their flag. */
export function toFormDataParts(fields: readonly FormDataField[]): FormDataPart[] {
  const parts: FormDataPart[] = [];
  for (const field of fields) {
    if (field.type === "file") {
      for (const path of formFieldFilePaths(field)) parts.push({ key: field.key, type: "file", file_path: path, enabled: field.enabled });
    } else {
      parts.push({ key: field.key, type: field.type, value: field.value, enabled: field.enabled });
    }
  }
  return parts;
}
