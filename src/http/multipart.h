#pragma once

#include "http/records.h"
#include "support/files/checked_open.h"
#include "support/result.h"

#include <optional>
#include <string>
#include <vector>

namespace korvane::http {

struct MultipartPart {
    std::string name;
    std::string content;
    // Set for file parts only.
    std::optional<std::string> file_name;
    std::optional<std::string> media_type;
};

struct MultipartForm {
    std::string boundary;
    std::vector<MultipartPart> parts;
};

// How the file of a file part is opened: set once at start-up to the
// file-system scope's checked open, so a request uploads only what the page
// could read itself. Without one every file part is refused.
void set_file_part_opener(CheckedOpener opener);

// The form of the enabled rows, files read whole; without any it is an empty
// form (the closing boundary alone), which a server reads as no fields. The
// error is the text shown to the user ("File not found: …", "forbidden path: …").
Result<MultipartForm> build_multipart_form(std::vector<FormDataPart> const& rows);

// https://www.rfc-editor.org/rfc/rfc7578
std::string to_body(MultipartForm const& form);
std::string content_type(MultipartForm const& form);

// Four random 64-bit values in hexadecimal, joined by "-".
std::string make_boundary();

// The Content-Disposition header line of a part, without the line break.
std::string content_disposition(MultipartPart const& part);

}
