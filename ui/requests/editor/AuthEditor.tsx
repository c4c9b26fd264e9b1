import { Label } from "../../foundation/kit";
import type { AuthType, RequestAuth } from "../../foundation/model";
import { authForType, completeAuth } from "./draftEdits";
import { FieldInput } from "./FieldInput";
import { MaskedVariableInput } from "./MaskedVariableInput";
import { NativeSelect } from "./NativeSelect";

export const AUTH_TYPE_OPTIONS: ReadonlyArray<{ value: AuthType; label: string; disabled?: boolean }> = [
  { value: "none", label: "None" },
  { value: "inherit", label: "Inherit" },
  { value: "bearer", label: "Bearer Token" },
  { value: "apikey", label: "API Key" },
  { value: "basic", label: "Basic Auth" },
  { value: "oauth2", label: "OAuth 2.0", disabled: true },
  { value: "jwt", label: "JWT" },
  { value: "custom", label: "Custom Header" },
];

export interface AuthEditorProps {
  auth: RequestAuth;
  onChange: (auth: RequestAuth) => void;
  collectionId?: string;
  allowInherit?: boolean;
}

function Field({ label, children }: { label: string; children: React.ReactNode }) {
  return (
    <div className="space-y-1">
      <Label className="text-xs">{label}</Label>
      {children}
    </div>
  );
}

export function AuthEditor({ auth, onChange, collectionId, allowInherit }: AuthEditorProps) {
  const offersInherit = allowInherit ?? collectionId !== undefined;
  const options = AUTH_TYPE_OPTIONS.filter((option) => option.value !== "inherit" || offersInherit).map((option) => ({
    ...option,
    label: option.disabled ? `${option.label} (Phase 3)` : option.label,
  }));
  // A stored type no longer offered still shows, so the selector never lies about the record.
  if (!options.some((option) => option.value === auth.type)) {
    const stored = AUTH_TYPE_OPTIONS.find((option) => option.value === auth.type);
    options.push({ value: auth.type, label: stored?.label ?? auth.type, disabled: true });
  }
  const full = completeAuth(auth);
  const write = (next: RequestAuth) => onChange(completeAuth(next));

  return (
    <div className="space-y-3" data-auth-editor>
      <Field label="Type">
        <NativeSelect aria-label="Type" value={auth.type} options={options} onChange={(type) => onChange(authForType(type))} className="w-56" />
      </Field>
      {full.type === "inherit" && <p className="text-xs text-muted-foreground">Uses authentication from the parent collection or folder.</p>}
      {full.type === "oauth2" && <p className="text-xs text-muted-foreground">OAuth 2.0 flow coming in Phase 3.</p>}
      {full.type === "bearer" && (
        <Field label="Token">
          <MaskedVariableInput
            aria-label="Token"
            value={full.bearer!.token}
            placeholder="Bearer token or {{token}}"
            collectionId={collectionId}
            onChange={(token) => write({ type: "bearer", bearer: { token } })}
          />
        </Field>
      )}
      {full.type === "jwt" && (
        <Field label="JWT Token">
          <MaskedVariableInput
            aria-label="JWT Token"
            value={full.jwt!.token}
            placeholder="JWT or {{jwt_token}}"
            collectionId={collectionId}
            onChange={(token) => write({ type: "jwt", jwt: { token } })}
          />
        </Field>
      )}
      {full.type === "basic" && (
        <>
          <Field label="Username">
            <FieldInput
              aria-label="Username"
              value={full.basic!.username}
              placeholder="Username or {{user}}"
              collectionId={collectionId}
              onChange={(username) => write({ type: "basic", basic: { ...full.basic!, username } })}
            />
          </Field>
          <Field label="Password">
            <MaskedVariableInput
              aria-label="Password"
              value={full.basic!.password}
              placeholder="Password or {{pass}}"
              collectionId={collectionId}
              onChange={(password) => write({ type: "basic", basic: { ...full.basic!, password } })}
            />
          </Field>
        </>
      )}
      {full.type === "apikey" && (
        <>
          <Field label="Key">
            <FieldInput
              aria-label="Key"
              value={full.apikey!.key}
              collectionId={collectionId}
              onChange={(key) => write({ type: "apikey", apikey: { ...full.apikey!, key } })}
            />
          </Field>
          <Field label="Value">
            <FieldInput
              aria-label="Value"
              value={full.apikey!.value}
              placeholder="Value or {{api_key}}"
              collectionId={collectionId}
              onChange={(value) => write({ type: "apikey", apikey: { ...full.apikey!, value } })}
            />
          </Field>
          <Field label="Add to">
            <NativeSelect
              aria-label="Add to"
              value={full.apikey!.addTo}
              options={[
                { value: "header", label: "Header" },
                { value: "query", label: "Query Params" },
              ]}
              onChange={(addTo) => write({ type: "apikey", apikey: { ...full.apikey!, addTo } })}
              className="w-56"
            />
          </Field>
        </>
      )}
      {full.type === "custom" && (
        <>
          <Field label="Header Name">
            <FieldInput
              aria-label="Header Name"
              value={full.custom!.key}
              collectionId={collectionId}
              onChange={(key) => write({ type: "custom", custom: { ...full.custom!, key } })}
            />
          </Field>
          <Field label="Header Value">
            <FieldInput
              aria-label="Header Value"
              value={full.custom!.value}
              placeholder="Value or {{variable}}"
              collectionId={collectionId}
              onChange={(value) => write({ type: "custom", custom: { ...full.custom!, value } })}
            />
          </Field>
        </>
      )}
    </div>
  );
}
