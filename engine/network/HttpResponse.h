#pragma once

#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/base/RefPtr.h"

namespace eng {

class HttpRequest;

// The outcome of one request, handed to the request's callback on the main
// thread. Success means the transfer completed and the status was 2xx; a 404
// still carries its status code and body, a network failure has status 0.
class HttpResponse : public Ref {
public:
    explicit HttpResponse(HttpRequest* request);
    ~HttpResponse() override;

    HttpRequest* getHttpRequest() const { return _request; }

    bool isSucceed() const { return _succeed; }
    void setSucceed(bool succeed) { _succeed = succeed; }

    long getResponseCode() const { return _responseCode; }
    void setResponseCode(long code) { _responseCode = code; }

    std::vector<char>* getResponseData() { return &_data; }
    const std::vector<char>& getResponseBytes() const { return _data; }
    std::string getResponseDataString() const { return std::string(_data.begin(), _data.end()); }
    void setResponseData(std::vector<char> data) { _data = std::move(data); }

    // Header lines as received ("Name: value"), of the final response.
    const std::vector<std::string>& getResponseHeaders() const { return _headers; }
    void setResponseHeaders(std::vector<std::string> headers) { _headers = std::move(headers); }
    // Value of the first header with this name (case-insensitive), or "".
    std::string getResponseHeader(const std::string& name) const;

    // Why the request failed; empty on success.
    const char* getErrorBuffer() const { return _error.c_str(); }
    const std::string& getError() const { return _error; }
    void setError(const std::string& error) { _error = error; }

private:
    RefPtr<HttpRequest> _request;
    bool _succeed = false;
    long _responseCode = 0;
    std::vector<char> _data;
    std::vector<std::string> _headers;
    std::string _error;
};

}  // namespace eng
