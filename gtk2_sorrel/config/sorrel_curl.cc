/*
 * Fetches an http or https URL into memory through one libcurl handle per object. Each get()
 * starts with a new buffer, which the write callback grows as chunks arrive, and hands it out only
 * if the transfer succeeded with status 200. The persist flag decides who frees the body: the
 * caller when set, the object otherwise. The two free functions wrap a one-shot object, one for
 * each kind of ownership.
 */
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "kiln/compose.h"
#include "kiln/error.h"

#include "config/sorrel_curl.h"

#include <algorithm>

#include "config/i18n.h"
#include "config/program_name.h"

using namespace SorrelCurl;

const char* HttpGet::ca_info = 0;
const char* HttpGet::ca_path = 0;
const size_t HttpGet::max_body_size = 64 * 1024 * 1024;

static size_t
WriteMemoryCallback (void* ptr, size_t size, size_t nmemb, void* data)
{
	HttpGet::MemStruct* mem = static_cast<HttpGet::MemStruct*> (data);
	const size_t realsize = size * nmemb;

	// Subtracting from the limit, rather than adding to the size, cannot wrap around, because size
	// never passes limit.
	if (mem->failed || realsize > mem->limit - mem->size) {
		mem->failed = true;
		return 0; /* makes libcurl end the transfer with a write error */
	}

	/* callers free() persisted bodies, so grow with the matching realloc;
	 * doubling keeps a large body from being copied once per chunk */
	const size_t need = mem->size + realsize + 1;
	if (need > mem->capacity) {
		// With capacity 1000, size 900 and a chunk of 300, need is 1201 and doubling gives 2000.
		// Near the limit the cap is limit + 1, the extra byte being for the terminating zero.
		const size_t cap = std::max (need, std::min (mem->capacity * 2, mem->limit + 1));
		char* grown = static_cast<char*> (realloc (mem->data, cap));
		if (!grown) {
			mem->failed = true;
			return 0;
		}
		mem->data = grown;
		mem->capacity = cap;
	}
	memcpy (&(mem->data[mem->size]), ptr, realsize);
	mem->size += realsize;
	mem->data[mem->size] = 0;
	return realsize;
}

HttpGet::HttpGet (bool p, bool ssl)
	: _curl (0)
	, persist (p)
	, _status (-1)
	, _result (-1)
{
	_error[0] = 0;

	_curl = curl_easy_init ();
	if (!_curl) {
		std::cerr << "HttpGet::HttpGet curl_easy_init() failed." << std::endl;
		return;
	}

	curl_easy_setopt (_curl, CURLOPT_WRITEDATA, (void*) &_mem);
	curl_easy_setopt (_curl, CURLOPT_WRITEFUNCTION, WriteMemoryCallback);
	curl_easy_setopt (_curl, CURLOPT_USERAGENT, PROGRAM_NAME PROGRAM_VERSION);
	curl_easy_setopt (_curl, CURLOPT_TIMEOUT, 60L);
	/* a body announced as too large is refused before it is read */
	curl_easy_setopt (_curl, CURLOPT_MAXFILESIZE_LARGE, (curl_off_t) max_body_size);
	curl_easy_setopt (_curl, CURLOPT_NOSIGNAL, 1L);
	curl_easy_setopt (_curl, CURLOPT_ERRORBUFFER, _error);

	if (ssl) {
		if (ca_info) {
			curl_easy_setopt (_curl, CURLOPT_CAINFO, ca_info);
		}
		if (ca_path) {
			curl_easy_setopt (_curl, CURLOPT_CAPATH, ca_path);
		}
	}
}

HttpGet::~HttpGet ()
{
	if (_curl) {
		curl_easy_cleanup (_curl);
	}
	if (!persist) {
		free (_mem.data);
	}
}

void
HttpGet::reset_buffer ()
{
	// With persist set, the previous body belongs to whoever got it from get(), so it is only
	// forgotten here.
	if (!persist) {
		free (_mem.data);
	}
	_mem = MemStruct ();
	_mem.limit = _body_limit;
	_error[0] = 0;
}

void
HttpGet::https_only ()
{
	if (_curl) {
		curl_easy_setopt (_curl, CURLOPT_PROTOCOLS_STR, "https");
		curl_easy_setopt (_curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
	}
}

void
HttpGet::set_timeout (long seconds)
{
	if (_curl) {
		curl_easy_setopt (_curl, CURLOPT_TIMEOUT, seconds);
	}
}

void
HttpGet::set_body_limit (size_t bytes)
{
	_body_limit = std::min (bytes, max_body_size);
	if (_curl) {
		curl_easy_setopt (_curl, CURLOPT_MAXFILESIZE_LARGE, (curl_off_t) _body_limit);
	}
}

void
HttpGet::discard_body ()
{
	// After a failed get() the caller receives null and could not free a partial body. Without
	// persist, the next reset_buffer() or the destructor frees it.
	if (persist) {
		free (_mem.data);
		_mem = MemStruct ();
	}
}

char*
HttpGet::get (const char* url, bool with_error_logging)
{
	_status = _result = -1;

	if (!_curl || !url) {
		if (with_error_logging) {
			Kiln::error << "HttpGet::get() not initialized (or NULL url)" << endmsg;
		}
		return 0;
	}

	if (strncmp ("http://", url, 7) && strncmp ("https://", url, 8)) {
		if (with_error_logging) {
			Kiln::error << "HttpGet::get() not a http[s] URL" << endmsg;
		}
		return 0;
	}

	reset_buffer ();

	curl_easy_setopt (_curl, CURLOPT_URL, url);
	_result = curl_easy_perform (_curl);
	curl_easy_getinfo (_curl, CURLINFO_RESPONSE_CODE, &_status);

	if (_mem.failed && _result == 0) {
		/* never hand out a body we could not keep whole */
		_result = CURLE_WRITE_ERROR;
	}

	if (_result) {
		discard_body ();
		if (with_error_logging) {
			Kiln::error << string_compose (_ ("HTTP request failed: (%1) %2"), _result, _error) << endmsg;
		}
		return 0;
	}

	// Other success codes, such as 204 or 206, also end in null.
	if (_status != 200) {
		discard_body ();
		if (with_error_logging) {
			Kiln::error << string_compose (_ ("HTTP request status: %1"), _status) << endmsg;
		}
		return 0;
	}

	return _mem.data;
}

char*
SorrelCurl::http_get (const char* url, int* status, bool with_error_logging)
{
	// Persist lets the body outlive h; the caller must free() it.
	HttpGet h (true, true);
	char* rv = h.get (url, with_error_logging);
	if (status) {
		*status = h.status ();
	}
	return rv;
}

std::string
SorrelCurl::http_get (const std::string& url, bool with_error_logging)
{
	HttpGet h (false, true);
	char* rv = h.get (url.c_str (), with_error_logging);
	// The copy is made before h frees its buffer. Passing the length keeps zero bytes inside the
	// body; a failure gives an empty string.
	return rv ? std::string (rv, h.data_size ()) : std::string ();
}
