// The body editor of GraphQL requests: query and variables, operation picker, schema status, docs and completion.
export { GraphqlEditor, GRAPHQL_INSERT_SOURCE, POST_NOTE, appendToQuery, formatGraphqlQuery, type GraphqlEditorProps } from "./GraphqlEditor";
export { OperationPicker, type OperationPickerProps } from "./OperationPicker";
export { SchemaStatusBar, type SchemaStatusBarProps } from "./SchemaStatusBar";
export { SchemaDocsSidebar, SchemaFieldList, type SchemaDocsSidebarProps, type SchemaFieldListProps } from "./SchemaDocsSidebar";
export { COMPLETION_TYPE_LIMIT, DOCS_TYPE_LIMIT, fieldInsertText, filterSchemaDocs, type FilteredSchemaDocs } from "./schemaDocs";
export { installSchemaCompletion, schemaCompletions, type SchemaCompletion } from "./schemaCompletion";
export { GRAPHQL_LANGUAGE_ID, graphqlMonarchLanguage, registerGraphqlLanguage } from "./graphqlLanguage";
export { formatFetchedAgo } from "../graphql";
