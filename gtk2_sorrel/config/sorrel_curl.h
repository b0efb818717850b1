/* SorrelCurl::HttpGet: the program's HTTP client, one blocking GET of one
 * URL into memory. A client is used by one thread at a time; separate
 * clients may run in separate threads. It blocks for the whole transfer and
 * allocates the result buffer as data arrives. libcurl must have been
 * initialised globally (curl_global_init) before the first client is made.
 */
#pragma once

#include <cstddef>
#include <string>

#include <curl/curl.h>

namespace SorrelCurl {

class HttpGet
{
public:
	HttpGet (bool persist = false, bool ssl = true);
	~HttpGet ();

	HttpGet (HttpGet const&) = delete;
	HttpGet& operator= (HttpGet const&) = delete;

	/* The body of a 200 answer (NUL-terminated), or nullptr. Without
	 * persist the buffer stays ours until the next get or destruction. */
	char* get (const char* url, bool with_error_logging = false);

	long status () const { return _status; }
	int result () const { return _result; }
	char const* error () const { return _error; }
	size_t data_size () const { return _mem.size; }

	/* Bodies larger than this are refused; a server cannot make us
	 * allocate without bound. */
	static const size_t max_body_size;

	/* for what an outside server says that is shown: no plain HTTP, also
	   not through a redirect */
	void https_only ();
	/* at most this many seconds for the whole transfer */
	void set_timeout (long seconds);
	/* bodies larger than this (at most max_body_size) are refused */
	void set_body_limit (size_t bytes);

	static const char* ca_info;
	static const char* ca_path;

	struct MemStruct {
		MemStruct ()
			: data (0)
			, size (0)
			, capacity (0)
			, limit (max_body_size)
			, failed (false)
		{
		}
		char* data;
		size_t size;
		size_t capacity; /* bytes allocated at data, the terminator included */
		size_t limit;
		bool failed;
	};

private:
	void reset_buffer ();
	/* a body we do not hand out must not stay behind when persisting */
	void discard_body ();

	CURL* _curl;
	bool persist;
	long _status;
	int _result;
	char _error[CURL_ERROR_SIZE];
	MemStruct _mem;
	size_t _body_limit = max_body_size;
};

char* http_get (const char* url, int* status, bool with_error_logging);
std::string http_get (const std::string& url, bool with_error_logging);

} // namespace SorrelCurl
