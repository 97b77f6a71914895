#pragma once
// Plain blocking HTTP requests: URL splitting, GET into a stream, a reachability check, POST and
// the online check. Free functions without state; every request makes its own connections.
#include <cstdint>
#include <memory>

#include "NetHttp.h"
#include "RtlStreams.h"
#include "RtlStrings.h"

namespace dozo::qelInet {

constexpr uint32_t INTERNET_SERVICE_HTTP = 3;
// Sent as the agent name and in the User-Agent header of every request.
extern const char* const UserAgent;

// Splits "[scheme://][user[:password]@]host[:port][/path]". Service is INTERNET_SERVICE_HTTP for
// http, https and no scheme (Port 443 for https, else 80 or the port written; a port that is not
// a number gives 80), 0 for other schemes (then nothing else is set). Path is the text after the
// host's "/", or "/" when there is none. False only for an empty URL.
bool ParseURL(const AnsiString& url, uint32_t& service, AnsiString& host, int& port, AnsiString& user,
              AnsiString& password, AnsiString& path);

// GET of Path on Host:Port (https when Secure). 401 and 407 answers ask the dialog service for
// credentials when AskCredentials is set or User or Password is empty (a cancel ends the call),
// else use them; one 301/302/303 redirect is followed. The body of a 200 answer is appended to
// Stream. True when a whole 200 body was read; failures never raise (Stream then holds what
// arrived). Progress, when given, can abort the transfer.
bool GetIntoStream(void* parentWindow, const AnsiString& host, const AnsiString& path, bool askCredentials,
                   bool secure, int port, TStream& stream, const AnsiString& password, const AnsiString& user,
                   const TNetProgress& progress = {});
// The same GET; a new stream with the body of a 200 answer, else none.
std::unique_ptr<TMemoryStream> GetNewStream(void* parentWindow, const AnsiString& host, const AnsiString& path,
                                            bool askCredentials, bool secure, int port, const AnsiString& password,
                                            const AnsiString& user);
// The same GET over plain HTTP without reading the body: true when the final answer is neither
// 401 nor 407; false also when no answer came.
bool CheckURL(void* parentWindow, const AnsiString& host, const AnsiString& path, bool askCredentials, int port,
              const AnsiString& password, const AnsiString& user);
// POST of Body over HTTP/1.0 with the caller's Headers (lines ended by CR LF) in place of the
// fixed ones; the answer is read as by GetIntoStream. The body goes with every request sent.
bool Post(void* parentWindow, const AnsiString& host, const AnsiString& path, bool askCredentials, bool secure,
          int port, TStream& stream, const AnsiString& body, const AnsiString& headers, const AnsiString& password,
          const AnsiString& user);
bool IsOnline();

}  // namespace dozo::qelInet
