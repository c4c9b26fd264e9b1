// INSERT statements for folders and requests written straight into
// korvane.db, as rows another program (or an older version) left there.

/** A folder row: a collection when `parent` is null. Its name is its id. */
export function folderRow(id, parent, sortOrder) {
  return `INSERT INTO collections (id, workspace_id, parent_id, name, sort_order, created_at, updated_at) VALUES ('${id}', 'default-workspace', ${parent === null ? "NULL" : `'${parent}'`}, '${id}', ${sortOrder}, 1, 1);`;
}

const quoted = (text) => `'${text.replaceAll("'", "''")}'`;

/** A request row in `folder` with no headers, parameters, body or auth, and the scripts given (none by default). */
export function requestRow(id, folder, { name = id, method = "GET", url = `http://127.0.0.1:9/${id}`, sortOrder = 1000, scripts } = {}) {
  const scriptsJson = scripts ? JSON.stringify({ preRequest: "", postResponse: "", tests: "", ...scripts }) : "{}";
  return (
    "INSERT INTO requests (id, collection_id, name, method, url, headers_json, params_json, body_type, body_json, auth_type, auth_json, scripts_json, tags_json, is_favorite, sort_order, created_at, updated_at) VALUES " +
    `(${quoted(id)}, ${quoted(folder)}, ${quoted(name)}, ${quoted(method)}, ${quoted(url)}, '[]', '[]', 'none', '', 'none', '{"type":"none"}', ${quoted(scriptsJson)}, '[]', 0, ${sortOrder}, 1, 1);`
  );
}
