/*
 * Ties a response to its request and finds header values by scanning the raw lines.
 */
#include "engine/network/HttpResponse.h"

#include <cctype>

#include "engine/network/HttpRequest.h"

namespace eng {

HttpResponse::HttpResponse(HttpRequest* request) : _request(request) {}

HttpResponse::~HttpResponse() = default;

std::string HttpResponse::getResponseHeader(const std::string& name) const {
    for (const std::string& line : _headers) {
        std::size_t colon = line.find(':');
        // Without a colon, as in a status line, find gives npos, which matches no name's length.
        if (colon != name.size()) continue;
        bool same = true;
        for (std::size_t i = 0; i < colon && same; ++i) {
            same = std::tolower(static_cast<unsigned char>(line[i])) ==
                   std::tolower(static_cast<unsigned char>(name[i]));
        }
        if (!same) continue;
        std::size_t begin = line.find_first_not_of(" \t", colon + 1);
        // Trims the line end: for "ETag: x\r\n" begin and end are both 6, giving "x".
        std::size_t end = line.find_last_not_of(" \t\r\n");
        if (begin == std::string::npos || end < begin) return std::string();
        return line.substr(begin, end - begin + 1);
    }
    return std::string();
}

}  // namespace eng
