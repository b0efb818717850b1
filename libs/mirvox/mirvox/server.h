/* The video server: HTTP on the loopback, answering the status, settings,
 * cache flush, file information, frame and folder-listing requests for the
 * files below its docroot. One thread accepts; each connection is served
 * in a thread of its own (a bounded number at once, "busy" past that) once
 * its request head has arrived, which the accepting thread reads for all
 * connections with a short time limit each: a slow client holds no
 * serving thread. Open files are kept (a few decoders per file) and decoded frames
 * are cached up to a size.
 *
 * Memory is bounded: a request may ask for a picture of a limited size
 * (413 past it), and the pictures being made and sent, the decoders and
 * the cache together hold no more than the server's memory limit; a
 * request that would go past it is answered busy (503), after idle
 * decoders were closed to make room. */
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "mirvox/docroot.h"
#include "mirvox/frame_decoder.h"

namespace Mirvox {

struct Reply {
	int status = 200;
	std::string type = "text/plain";
	std::string body;
	/* the memory the body was granted, given back when the reply goes */
	std::shared_ptr<void> hold;
};

struct ServerLimits {
	size_t request_bytes = 16384; /* request line and headers together */
	size_t line_bytes = 8192;
	int connections = 64;
	int io_timeout_ms = 10000; /* for sending the answer */
	/* for a request's head, from the connection; and how many clients
	 * may be sending one at once */
	int head_timeout_ms = 2000;
	int waiting_connections = 512;
	int decoders_per_file = 4;
	int open_files = 8;
	/* pixels of the largest picture a request may ask for */
	int64_t frame_pixels = 4096LL * 2304LL;
	/* what pictures, decoders and cache may hold together; 0: a share
	 * of the machine's memory and of the process's address space */
	size_t memory_bytes = 0;
	/* files being opened at once: an open decodes before its size is known */
	int concurrent_opens = 2;
};

class Server
{
public:
	using Limits = ServerLimits;

	Server (Docroot const&, size_t cache_bytes, Limits const& = Limits ());
	~Server ();

	/* binds to the loopback address given (127.0.0.1 when empty); port 0
	 * picks a free one */
	bool listen (std::string const& address, int port, std::string& error);
	int port () const { return _port; }

	/* accepts until stop () */
	void run ();
	void stop ();

	/* one request's answer, from its target ("/path?query") and Host */
	Reply answer (std::string const& target, std::string const& host);

	/* a request's bytes as read from a connection: the reply to send */
	Reply handle (std::string const& request);

	void flush ();

	/* the memory limit in force and what is granted of it now */
	size_t memory_limit () const { return _memory_limit + _cache_limit; }
	size_t memory_granted ();

private:
	class Grant;
	struct Decoder {
		std::unique_ptr<FrameDecoder> d;
		std::shared_ptr<Grant> memory;
		bool busy = false;
	};
	struct OpenFile {
		std::string key;
		std::list<Decoder> decoders;
		uint64_t used = 0;
	};
	class Lease;

	Reply status_reply ();
	Reply settings_reply ();
	Reply info_reply (std::map<std::string, std::string> const& q);
	Reply frame_reply (std::map<std::string, std::string> const& q);
	Reply listing_reply (std::string const& folder, std::string const& host);

	/* a decoder of the named file, busy for the caller; or a reply why not */
	bool lease (std::string const& name, int64_t near, std::shared_ptr<Lease>& l, Reply& failure);

	std::string cache_get (std::string const& key);
	void cache_put (std::string const& key, std::string const& pixels);

	/* bytes of the limit for the caller until the grant goes; idle
	 * decoders are closed to find them; null when they cannot be had */
	std::shared_ptr<Grant> grant (size_t bytes);
	bool close_idle_decoders ();

	struct Waiting;
	enum class HeadState { Incomplete, Complete, Refused, Gone };
	struct Job {
		Server* server;
		int fd;
		std::string request;
	};
	/* what arrived of a request's head: whole, still coming, or a
	 * refusal to answer at once */
	HeadState read_head (Waiting&, Reply& refusal);
	void dispatch (int fd, std::string&& request);
	void serve (int fd, std::string const& request);
	static void* serve_thread (void*);

	Docroot _root;
	Limits _limits;
	int _fd = -1;
	int _port = 0;
	std::atomic<bool> _stopping { false };
	std::atomic<int> _active { 0 };
	std::mutex _threads_lock;
	std::condition_variable _threads_done;

	std::mutex _files_lock;
	std::condition_variable _decoder_free;
	std::map<std::string, OpenFile> _files;
	uint64_t _use_counter = 0;
	int _opening = 0;

	std::mutex _memory_lock;
	size_t _memory_limit = 0; /* for pictures and decoders: the cache's share aside */
	size_t _memory_used = 0;

	std::mutex _cache_lock;
	size_t _cache_limit;
	size_t _cache_size = 0;
	std::list<std::pair<std::string, std::string>> _cache; /* most recent first */
	std::map<std::string, std::list<std::pair<std::string, std::string>>::iterator> _cache_index;
};

} // namespace Mirvox
