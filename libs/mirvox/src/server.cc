/*
 * Serves pictures, video facts and folder listings over HTTP on the loopback. The thread in run
 * accepts connections and collects request heads, and dispatch hands each whole request to a
 * detached thread, which passes it through serve, handle and answer to one of the reply methods.
 * Those threads share a pool of open decoders, a cache of finished pictures and a budget of
 * memory, each behind its own lock. A Lease keeps a decoder busy and a Grant keeps bytes reserved
 * until they are destroyed. listen must succeed before run, and the destructor waits for the
 * serving threads.
 */
#include "mirvox/server.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <malloc.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace Mirvox {

namespace {

/* a side of a picture at most: beyond it a request is no request */
int64_t const max_side = 8192;
/* allocations past this are mapped on their own */
size_t const mapped_above = (size_t) 256 << 10;
/* what a memory limit of 0 comes to at most */
size_t const default_memory = (size_t) 1 << 30;
/* a connection's thread: decoding and scaling need far less stack than
 * the usual 8 MiB, which 64 threads would take of the address space */
size_t const thread_stack = (size_t) 1 << 20;

/* a share of what the machine and the process's address space allow */
size_t
memory_for_this_machine ()
{
	size_t m = default_memory;
	long const pages = sysconf (_SC_PHYS_PAGES);
	long const page = sysconf (_SC_PAGESIZE);
	// sysconf gives -1 for a value it cannot tell; the default then stands. A machine with 2 GiB
	// comes to 512 MiB, one with 8 GiB stays at the cap of 1 GiB.
	if (pages > 0 && page > 0) {
		m = std::min (m, (size_t) pages * (size_t) page / 4);
	}
	rlimit as;
	if (getrlimit (RLIMIT_AS, &as) == 0 && as.rlim_cur != RLIM_INFINITY) {
		m = std::min (m, (size_t) as.rlim_cur / 4);
	}
	return m;
}

/* what an open decoder may hold: its pictures (the one shown, the next,
 * those the codec keeps for reference) and the codec's own state */
size_t
decoder_bytes (VideoInfo const& i)
{
	// For 1920x1080 this is 24883200 bytes of pictures plus 8388608 of state, about 32 MiB. lease
	// turns the same sum round to find the largest picture it can take, so the 12 here and the 12
	// there must change together.
	return (size_t) i.width * (size_t) i.height * 12 + ((size_t) 8 << 20);
}

char const*
reason (int status)
{
	switch (status) {
	case 200:
		return "OK";
	case 400:
		return "Bad Request";
	case 403:
		return "Forbidden";
	case 404:
		return "Not Found";
	case 405:
		return "Method Not Allowed";
	case 408:
		return "Request Timeout";
	case 414:
		return "URI Too Long";
	case 413:
		return "Payload Too Large";
	case 415:
		return "Unsupported Media Type";
	case 431:
		return "Request Header Fields Too Large";
	case 500:
		return "Internal Server Error";
	case 503:
		return "Service Unavailable";
	}
	return "Error";
}

Reply
error_reply (int status, std::string const& text)
{
	Reply r;
	r.status = status;
	r.body = text + "\n";
	return r;
}

// Takes a whole decimal number or fails and leaves v alone. Twenty characters are enough for the
// longest value, -9223372036854775808; errno catches what is still out of range, and a leftover
// character such as the x in "12x" fails too.
bool
parse_int64 (std::string const& s, int64_t& v)
{
	if (s.empty () || s.size () > 20) {
		return false;
	}
	char* end = nullptr;
	errno = 0;
	long long const x = strtoll (s.c_str (), &end, 10);
	if (errno || *end) {
		return false;
	}
	v = x;
	return true;
}

/* a quoted CSV field: quotes hold commas and line breaks, and a quote in
 * the text is doubled */
std::string
csv_field (std::string const& s)
{
	std::string out = "\"";
	for (char c : s) {
		out += c;
		if (c == '"') {
			out += c;
		}
	}
	return out + "\"";
}

// send may take only part of the data, so the rest is offered again until nothing is left. With
// the send timeout that serve sets, a client that stops reading makes send fail, and the thread
// comes free.
bool
send_all (int fd, char const* data, size_t size)
{
	while (size) {
		ssize_t const w = send (fd, data, size, MSG_NOSIGNAL);
		if (w < 0 && errno == EINTR) {
			continue;
		}
		if (w <= 0) {
			return false;
		}
		data += w;
		size -= (size_t) w;
	}
	return true;
}

// Names the file by what was really opened: the facts come from the descriptor, not from a second
// look at the path. A file that is replaced or rewritten gets another size, time or inode and so
// another key, and neither old decoders nor old cached pictures are used for it.
std::string
file_key (int fd, std::string const& resolved)
{
	struct stat sb;
	fstat (fd, &sb);
	char buf[128];
	snprintf (buf, sizeof (buf), "|%lu:%lu:%lld:%lld.%09ld", (unsigned long) sb.st_dev, (unsigned long) sb.st_ino,
		  (long long) sb.st_size, (long long) sb.st_mtim.tv_sec, (long) sb.st_mtim.tv_nsec);
	return resolved + buf;
}

} // namespace

/* a decoder taken from the pool, given back when the lease goes */
class Server::Lease
{
public:
	// The decoder must already be marked busy. That mark keeps its list node from being erased, so
	// the iterator stays valid without the lock for as long as the lease lives.
	Lease (Server& s, std::list<Decoder>::iterator d, std::string const& key)
		: _s (s)
		, _d (d)
		, _key (key)
	{
	}
	~Lease ()
	{
		std::lock_guard<std::mutex> l (_s._files_lock);
		_d->busy = false;
		// Everybody is woken because the waiters may want different files; waking just one could
		// pick a thread that this decoder does not help.
		_s._decoder_free.notify_all ();
	}
	FrameDecoder& decoder () { return *_d->d; }
	/* the file's identity: its resolved path, size and time */
	std::string const& key () const { return _key; }

private:
	Server& _s;
	std::list<Decoder>::iterator _d;
	std::string _key;
};

/* bytes of the memory limit, given back when the grant goes */
class Server::Grant
{
public:
	// The bytes must already be counted in _memory_used; the constructor only remembers how many
	// to take off again.
	Grant (Server& s, size_t bytes)
		: _s (s)
		, _bytes (bytes)
	{
	}
	~Grant ()
	{
		std::lock_guard<std::mutex> l (_s._memory_lock);
		_s._memory_used -= _bytes;
	}

private:
	Server& _s;
	size_t _bytes;
};

Server::Server (Docroot const& root, size_t cache_bytes, Limits const& limits)
	: _root (root)
	, _limits (limits)
	, _cache_limit (cache_bytes)
{
	/* pictures are megabytes each and many at once: made apart from the
	 * heap, the memory of each goes back to the system when it is freed.
	 * The allocator's own threshold would rise to the first picture's
	 * size and keep every later one in the heap, held after the work */
	mallopt (M_MMAP_THRESHOLD, (int) mapped_above);
	size_t const total = _limits.memory_bytes ? _limits.memory_bytes : memory_for_this_machine ();
	/* the cache keeps at most a quarter: the rest is for the work */
	_cache_limit = std::min (_cache_limit, total / 4);
	// With a total of 1 GiB and 256 MiB asked for the cache, the cache gets its 256 MiB and 768
	// MiB are left for grants. Cached pictures are not counted in _memory_used; this split is what
	// bounds both together.
	_memory_limit = total - _cache_limit;
}

size_t
Server::memory_granted ()
{
	std::lock_guard<std::mutex> l (_memory_lock);
	return _memory_used;
}

// Reserves bytes or returns null, without waiting for others to finish. If the first try fails,
// idle decoders are closed and it tries once more. The caller must hold neither the files' lock
// nor the memory lock, as both are taken on the way.
std::shared_ptr<Server::Grant>
Server::grant (size_t bytes)
{
	for (bool closed = false;; closed = true) {
		{
			std::lock_guard<std::mutex> l (_memory_lock);
			// Written as a subtraction so that a huge request cannot overflow a sum. It cannot
			// wrap, because _memory_used is raised only after this test and so stays within the
			// limit.
			if (bytes <= _memory_limit - _memory_used) {
				_memory_used += bytes;
				return std::make_shared<Grant> (*this, bytes);
			}
		}
		// The memory lock is released by now. It has to be: the grants of the closed decoders take
		// it to give their bytes back.
		if (closed || !close_idle_decoders ()) {
			return nullptr;
		}
	}
}

bool
Server::close_idle_decoders ()
{
	/* their grants go with them, outside the files' lock */
	std::list<Decoder> gone;
	{
		std::lock_guard<std::mutex> l (_files_lock);
		for (auto i = _files.begin (); i != _files.end ();) {
			OpenFile& f = i->second;
			for (auto d = f.decoders.begin (); d != f.decoders.end ();) {
				auto const next = std::next (d);
				if (!d->busy && d->d) {
					// splice moves the node without destroying the decoder, so the slow closing
					// happens after the lock is gone.
					gone.splice (gone.end (), f.decoders, d);
				}
				d = next;
			}
			i = f.decoders.empty () ? _files.erase (i) : std::next (i);
		}
	}
	// The result is worked out first, then the list is destroyed, so the bytes are back before
	// grant tries again.
	return !gone.empty ();
}

Server::~Server ()
{
	// The serving threads are detached and cannot be joined; the count of active ones stands in
	// for that. run itself is not waited for, so it must have returned before the server is
	// destroyed.
	stop ();
	std::unique_lock<std::mutex> l (_threads_lock);
	_threads_done.wait (l, [this] { return _active.load () == 0; });
	if (_fd >= 0) {
		::close (_fd);
	}
}

bool
Server::listen (std::string const& address, int port, std::string& error)
{
	in_addr a {};
	std::string const host = address.empty () || address == "localhost" ? "127.0.0.1" : address;
	if (inet_pton (AF_INET, host.c_str (), &a) != 1 || (ntohl (a.s_addr) >> 24) != 127) {
		error = "the server listens on the loopback only, not on '" + address + "'";
		return false;
	}
	if (port < 0 || port > 65535) {
		error = "no such port: " + std::to_string (port);
		return false;
	}
	/* accepted without waiting: the accepting thread reads the others */
	_fd = socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
	if (_fd < 0) {
		error = strerror (errno);
		return false;
	}
	int one = 1;
	// Lets a restarted server bind its port while old connections are still in TIME_WAIT.
	setsockopt (_fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof (one));
	sockaddr_in sa {};
	sa.sin_family = AF_INET;
	sa.sin_addr = a;
	sa.sin_port = htons ((uint16_t) port);
	if (bind (_fd, (sockaddr*) &sa, sizeof (sa)) != 0 || ::listen (_fd, 128) != 0) {
		error = std::string ("cannot listen on ") + host + ":" + std::to_string (port) + ": " +
			strerror (errno);
		::close (_fd);
		// Marks the socket as closed, so the destructor does not close the same number again.
		_fd = -1;
		return false;
	}
	// For port 0 the system picks a free port; reading the address back gives the real one for
	// listings, /rc and the start message.
	socklen_t len = sizeof (sa);
	getsockname (_fd, (sockaddr*) &sa, &len);
	_port = ntohs (sa.sin_port);
	return true;
}

// Wakes nobody: run tests the flag at the top of its loop, and its poll lasts 200 ms at most.
// Requests already handed to threads are finished.
void
Server::stop ()
{
	_stopping = true;
}

namespace {

std::string const busy_reply = "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";

/* a short answer from the accepting thread, which never waits on a client */
void
answer_at_once (int fd, Reply const& r)
{
	char header[256];
	snprintf (header, sizeof (header),
		  "HTTP/1.1 %d %s\r\nContent-Type: %s\r\nContent-Length: %zu\r\nConnection: close\r\n\r\n", r.status,
		  reason (r.status), r.type.c_str (), r.body.size ());
	std::string const all = header + r.body;
	// One try only: what does not fit in the socket's buffer is dropped, because waiting here
	// would hold up all other connections.
	send (fd, all.data (), all.size (), MSG_NOSIGNAL | MSG_DONTWAIT);
	::close (fd);
}

} // namespace

/* a connection whose request head is still coming */
struct Server::Waiting {
	int fd;
	std::string request;
	// Set once when the connection is accepted and not moved by later bytes, so sending one byte
	// at a time gains no time.
	std::chrono::steady_clock::time_point deadline;
};

// Reads what has arrived without blocking and says how the head stands. It fills refusal only for
// Refused, and it leaves the closing of the socket to run.
Server::HeadState
Server::read_head (Waiting& w, Reply& refusal)
{
	char buf[4096];
	for (;;) {
		ssize_t const n = recv (w.fd, buf, sizeof (buf), MSG_DONTWAIT);
		if (n < 0 && errno == EINTR) {
			continue;
		}
		if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
			return HeadState::Incomplete;
		}
		if (n <= 0) {
			/* gone before its request was whole: nobody to answer */
			return HeadState::Gone;
		}
		w.request.append (buf, (size_t) n);
		std::string::size_type const eol = w.request.find ('\n');
		// Without a line break so far, all that has come counts as the request line, so an endless
		// first line is stopped before it ever ends.
		if ((eol == std::string::npos ? w.request.size () : eol) > _limits.line_bytes) {
			refusal = error_reply (414, "request line too long");
			return HeadState::Refused;
		}
		if (w.request.find ("\r\n\r\n") != std::string::npos || w.request.find ("\n\n") != std::string::npos) {
			return HeadState::Complete;
		}
		// Tested after each read, so a request grows past the limit by one buffer of 4096 bytes at
		// most.
		if (w.request.size () > _limits.request_bytes) {
			refusal = error_reply (431, "request too large");
			return HeadState::Refused;
		}
	}
}

// Owns the socket from here on: it goes to a serving thread or is closed with a 503. Only the
// accepting thread raises _active, so no other thread can take the last place between the test and
// the increment.
void
Server::dispatch (int c, std::string&& request)
{
	if (_active.load () >= _limits.connections) {
		/* the client's frame fetch tries again on this answer */
		send (c, busy_reply.data (), busy_reply.size (), MSG_NOSIGNAL | MSG_DONTWAIT);
		::close (c);
		return;
	}
	// Counted before the thread exists; otherwise a quick thread could lower the count before it
	// was raised, and the destructor could miss a running one.
	++_active;
	Job* job = new (std::nothrow) Job { this, c, std::string () };
	pthread_attr_t attr;
	pthread_t t;
	bool started = false;
	if (job && pthread_attr_init (&attr) == 0) {
		job->request.swap (request);
		pthread_attr_setstacksize (&attr, thread_stack);
		pthread_attr_setdetachstate (&attr, PTHREAD_CREATE_DETACHED);
		started = pthread_create (&t, &attr, &Server::serve_thread, job) == 0;
		pthread_attr_destroy (&attr);
	}
	if (!started) {
		/* no thread to be had: the client asks again */
		delete job;
		send (c, busy_reply.data (), busy_reply.size (), MSG_NOSIGNAL | MSG_DONTWAIT);
		::close (c);
		std::lock_guard<std::mutex> l (_threads_lock);
		--_active;
		_threads_done.notify_all ();
	}
}

/* One thread accepts and reads the request heads of all connections at
 * once, each with its own short time limit; a connection takes one of
 * the serving threads only once its request is whole, so clients that
 * send slowly or not at all hold no slot of those that asked. */
void
Server::run ()
{
	using clock = std::chrono::steady_clock;
	std::vector<Waiting> waiting;
	std::vector<pollfd> fds;
	clock::time_point accept_again;
	while (!_stopping) {
		clock::time_point now = clock::now ();
		/* out of descriptors: the listening socket stays readable, so
		 * it is looked at again only a little later */
		bool const accepting = now >= accept_again;
		// Entry 0 is the listening socket and entry i + 1 belongs to waiting[i]. The loop after
		// poll relies on this order, so waiting must not change in between.
		fds.assign (1, pollfd { _fd, (short) (accepting ? POLLIN : 0), 0 });
		int timeout = 200;
		for (Waiting const& w : waiting) {
			fds.push_back (pollfd { w.fd, POLLIN, 0 });
			auto const left =
				std::chrono::duration_cast<std::chrono::milliseconds> (w.deadline - now).count ();
			// The cast cuts off parts of a millisecond: 0.7 ms left gives 0, and without the + 1
			// poll would return at once again and again until the deadline. A deadline already
			// past gives 0.
			timeout = (int) std::max<long long> (0, std::min<long long> (timeout, left + 1));
		}
		if (poll (fds.data (), fds.size (), timeout) < 0 && errno != EINTR) {
			continue;
		}
		now = clock::now ();
		std::vector<Waiting> still;
		for (size_t i = 0; i < waiting.size (); ++i) {
			Waiting& w = waiting[i];
			Reply refusal;
			HeadState st = HeadState::Incomplete;
			// Any event counts, a hang-up or an error too; recv then tells what happened.
			if (fds[i + 1].revents) {
				st = read_head (w, refusal);
			}
			if (st == HeadState::Incomplete && now >= w.deadline) {
				refusal = error_reply (408, "request not complete in time");
				st = HeadState::Refused;
			}
			switch (st) {
			case HeadState::Incomplete:
				// Only unfinished connections are carried over. In the other cases the socket is
				// closed or handed on, so it must not be polled again.
				still.push_back (std::move (w));
				break;
			case HeadState::Gone:
				::close (w.fd);
				break;
			case HeadState::Refused:
				answer_at_once (w.fd, refusal);
				break;
			case HeadState::Complete:
				dispatch (w.fd, std::move (w.request));
				break;
			}
		}
		waiting.swap (still);
		if (!(fds[0].revents & POLLIN)) {
			continue;
		}
		// At most 64 at a time, so a rush of new connections does not keep the waiting ones from
		// being read. The listening socket does not block, so accept4 fails and ends the loop when
		// the queue is empty.
		for (int k = 0; k < 64; ++k) {
			// The new socket is left blocking, as send_all in the serving thread expects; the
			// accepting thread asks for MSG_DONTWAIT on each call instead.
			int const c = accept4 (_fd, nullptr, nullptr, SOCK_CLOEXEC);
			if (c < 0) {
				if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
					accept_again = now + std::chrono::milliseconds (100);
				}
				break;
			}
			if ((int) waiting.size () >= _limits.waiting_connections) {
				send (c, busy_reply.data (), busy_reply.size (), MSG_NOSIGNAL | MSG_DONTWAIT);
				::close (c);
				continue;
			}
			waiting.push_back (Waiting { c, std::string (),
						     now + std::chrono::milliseconds (_limits.head_timeout_ms) });
		}
	}
	for (Waiting const& w : waiting) {
		::close (w.fd);
	}
}

void*
Server::serve_thread (void* arg)
{
	// The thread owns the job from here and frees it on every way out.
	std::unique_ptr<Job> job (static_cast<Job*> (arg));
	Server& s = *job->server;
	try {
		s.serve (job->fd, job->request);
	} catch (...) {
		/* only before the answer: serve closes the connection last */
		::close (job->fd);
	}
	// Lowered and announced under the lock, so the destructor cannot see zero and tear the server
	// down while this thread still uses the condition variable.
	std::lock_guard<std::mutex> l (s._threads_lock);
	--s._active;
	s._threads_done.notify_all ();
	return nullptr;
}

void
Server::serve (int c, std::string const& req)
{
	// Split into seconds and microseconds: 1500 ms becomes 1 s and 500000 us.
	timeval tv { _limits.io_timeout_ms / 1000, (_limits.io_timeout_ms % 1000) * 1000 };
	setsockopt (c, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof (tv));

	Reply reply;
	// HEAD is handled like GET and gets the same Content-Length, but the body is not sent.
	bool const head = req.compare (0, 5, "HEAD ") == 0;
	try {
		reply = handle (req);
	} catch (std::exception const&) {
		/* out of memory (or worse) for this request: the server goes on */
		reply = Reply ();
		reply.status = 503;
	}
	char header[256];
	snprintf (header, sizeof (header),
		  "HTTP/1.1 %d %s\r\nContent-Type: %s\r\nContent-Length: %zu\r\nConnection: close\r\n\r\n",
		  reply.status, reason (reply.status), reply.type.c_str (), reply.body.size ());
	if (send_all (c, header, strlen (header)) && !head) {
		send_all (c, reply.body.data (), reply.body.size ());
	}
	shutdown (c, SHUT_WR);
	::close (c);
}

// Splits the request line at its first two spaces and wants HTTP/ after the second. A raw space in
// the target, as in "GET /a b HTTP/1.1", therefore ends in a 400.
Reply
Server::handle (std::string const& req)
{
	std::string::size_type const eol = req.find_first_of ("\r\n");
	std::string const line = req.substr (0, eol);
	std::string::size_type const sp1 = line.find (' ');
	std::string::size_type const sp2 = sp1 == std::string::npos ? sp1 : line.find (' ', sp1 + 1);
	if (sp1 == std::string::npos || sp2 == std::string::npos || line.compare (sp2 + 1, 5, "HTTP/") != 0) {
		return error_reply (400, "not an HTTP request");
	}
	std::string const method = line.substr (0, sp1);
	if (method != "GET" && method != "HEAD") {
		return error_reply (405, "only GET and HEAD");
	}
	std::string host;
	// p stands on a line's end and the next line starts after it. With "\r\n" the first round
	// starts at the '\r' and yields an empty line, which is harmless; with a bare "\n" it yields
	// the first header at once. If Host comes twice, the last one counts.
	std::string::size_type p = eol;
	while (p != std::string::npos && p < req.size ()) {
		std::string::size_type const e = req.find ('\n', p + 1);
		std::string h = req.substr (p + 1, e == std::string::npos ? std::string::npos : e - p - 1);
		if (!h.empty () && h.back () == '\r') {
			h.pop_back ();
		}
		if (h.size () > 5 && strncasecmp (h.c_str (), "host:", 5) == 0) {
			host = h.substr (5);
			host.erase (0, host.find_first_not_of (" \t"));
		}
		p = e;
	}
	return answer (line.substr (sp1 + 1, sp2 - sp1 - 1), host);
}

Reply
Server::answer (std::string const& target, std::string const& host)
{
	std::string::size_type const q = target.find ('?');
	std::string const path = target.substr (0, q);
	std::map<std::string, std::string> query;
	if (q != std::string::npos) {
		std::string::size_type s = q + 1;
		// s may equal the size, as after a lone '?' at the end; that gives an empty pair, which is
		// skipped. Only values are decoded, a name without '=' gets an empty value, and a repeated
		// name keeps its last one.
		while (s <= target.size ()) {
			std::string::size_type e = target.find ('&', s);
			if (e == std::string::npos) {
				e = target.size ();
			}
			std::string const kv = target.substr (s, e - s);
			std::string::size_type const eq = kv.find ('=');
			std::string value;
			if (!url_decode (eq == std::string::npos ? std::string () : kv.substr (eq + 1), value)) {
				return error_reply (400, "bad escape in the query");
			}
			if (!kv.empty ()) {
				query[kv.substr (0, eq)] = value;
			}
			s = e + 1;
		}
	}

	if (path == "/status") {
		return status_reply ();
	}
	if (path == "/rc") {
		return settings_reply ();
	}
	if (path == "/admin/flush_cache") {
		flush ();
		Reply r;
		r.body = "cache flushed\n";
		return r;
	}
	if (path == "/info" || path == "/info/") {
		return info_reply (query);
	}
	if (path == "/" && query.count ("frame")) {
		return frame_reply (query);
	}
	if (path.compare (0, 7, "/index/") == 0) {
		std::string folder;
		if (!url_decode (path.substr (7), folder)) {
			return error_reply (400, "bad escape in the path");
		}
		return listing_reply (folder, host);
	}
	return error_reply (404, "no such request");
}

Reply
Server::status_reply ()
{
	Reply r;
	r.body = "status: ok, online.\n";
	return r;
}

Reply
Server::settings_reply ()
{
	/* the docroot as it was given: the client compares it with its own */
	Reply r;
	r.type = "text/csv";
	r.body = csv_field (_root.given ()) + "," + std::to_string (_port) + "," + std::to_string (_cache_limit >> 20) +
		 "\n";
	return r;
}

// Finds or opens a decoder for the file and marks it busy for the caller. An idle one is used
// first; a new one is opened if the limits allow, else it waits. On false, failure holds the
// answer to send.
bool
Server::lease (std::string const& name, int64_t near, std::shared_ptr<Lease>& out, Reply& failure)
{
	int fd = -1;
	std::string resolved;
	Docroot::Result const res = _root.open_file (name, fd, resolved);
	if (res != Docroot::Ok) {
		failure = error_reply (Docroot::http_status (res), name + ": " + Docroot::text (res));
		return false;
	}
	std::string const key = file_key (fd, resolved);

	std::unique_lock<std::mutex> l (_files_lock);
	// One deadline for the whole call; being woken in vain does not extend it.
	auto const deadline = std::chrono::steady_clock::now () + std::chrono::milliseconds (_limits.io_timeout_ms);
	OpenFile* f = nullptr;
	for (;;) {
		// Looked up again after each wait, since the entry may have been erased while the lock was
		// released.
		f = &_files[key];
		f->key = key;
		f->used = ++_use_counter;
		/* the idle decoder that can decode on to the frame, else any idle one */
		auto best = f->decoders.end ();
		for (auto i = f->decoders.begin (); i != f->decoders.end (); ++i) {
			if (i->busy || !i->d) {
				continue;
			}
			if (best == f->decoders.end ()) {
				best = i;
			}
			int64_t const pos = i->d->position ();
			// Prefers the closest decoder at or before the frame, which has the least to decode
			// on. For frame 100 and positions 40, 95 and 120 it takes 95; with only 120 idle it
			// takes that one.
			if (pos <= near && (best->d->position () > near || pos > best->d->position ())) {
				best = i;
			}
		}
		if (best != f->decoders.end ()) {
			::close (fd);
			best->busy = true;
			out = std::make_shared<Lease> (*this, best, key);
			return true;
		}
		if ((int) f->decoders.size () < _limits.decoders_per_file && _opening < _limits.concurrent_opens) {
			break;
		}
		if (_decoder_free.wait_until (l, deadline) == std::cv_status::timeout) {
			::close (fd);
			failure = error_reply (503, "all decoders of the file are busy");
			return false;
		}
	}

	f->decoders.emplace_back ();
	auto slot = std::prev (f->decoders.end ());
	// The busy mark keeps the empty slot from being taken or erased while the lock is off. It also
	// keeps the file's entry, so f and slot are still valid after relocking.
	slot->busy = true;
	++_opening;
	// Opening is slow and would hold up every other file. Besides, grant may call
	// close_idle_decoders, which takes this same lock.
	l.unlock ();
	std::string error;
	/* the pictures of a decoder that fits in the memory at all */
	size_t const fixed = decoder_bytes (VideoInfo ());
	// With 768 MiB for the work and 8 MiB fixed, 760 MiB / 12 allows 66409813 pixels.
	int64_t const max_pixels = _memory_limit > fixed ? (int64_t) ((_memory_limit - fixed) / 12) : 0;
	bool too_large = false;
	std::unique_ptr<FrameDecoder> d = FrameDecoder::open (fd, max_pixels, error, too_large);
	int status = too_large ? 413 : 415;
	std::shared_ptr<Grant> memory;
	if (d) {
		size_t const need = decoder_bytes (d->info ());
		// Too large for the whole limit is a lasting refusal, 413; too large only for what is free
		// now is a 503, and asking again can help.
		if (need > _memory_limit) {
			status = 413;
			error = "its pictures are too large to decode in this server's memory";
		} else if (!(memory = grant (need))) {
			status = 503;
			error = "busy: no memory for another decoder now";
		}
		if (!memory) {
			d.reset ();
		}
	}
	l.lock ();
	--_opening;
	if (!d) {
		f->decoders.erase (slot);
		if (f->decoders.empty ()) {
			_files.erase (key);
		}
		_decoder_free.notify_all ();
		failure = error_reply (status, name + ": " + error);
		return false;
	}
	slot->d = std::move (d);
	slot->memory = std::move (memory);
	// An opening has ended, so threads waiting for another file may go ahead as well.
	_decoder_free.notify_all ();

	/* close the least used files that nobody decodes from */
	while ((int) _files.size () > _limits.open_files) {
		auto victim = _files.end ();
		for (auto i = _files.begin (); i != _files.end (); ++i) {
			// The file just opened is spared, and so is one with a busy decoder, whose lease still
			// points into its list. If no other is left, the pool stays above its limit for now.
			bool idle = i->first != key;
			for (auto const& dec : i->second.decoders) {
				idle = idle && !dec.busy;
			}
			if (idle && (victim == _files.end () || i->second.used < victim->second.used)) {
				victim = i;
			}
		}
		if (victim == _files.end ()) {
			break;
		}
		_files.erase (victim);
	}
	// The slot is still marked busy from its creation, so no other thread can take it before this
	// lease does.
	out = std::make_shared<Lease> (*this, slot, key);
	return true;
}

Reply
Server::info_reply (std::map<std::string, std::string> const& q)
{
	auto const file = q.find ("file");
	if (file == q.end () || file->second.empty ()) {
		return error_reply (400, "no file");
	}
	std::shared_ptr<Lease> l;
	Reply failure;
	if (!lease (file->second, 0, l, failure)) {
		return failure;
	}
	VideoInfo const i = l->decoder ().info ();
	char buf[256];
	// Nine significant digits keep odd rates apart: 24000/1001 is written as 23.976024.
	snprintf (buf, sizeof (buf), "1,%d,%d,%.9g,%.9g,%" PRId64 "\n", i.width, i.height, i.aspect, i.fps, i.frames);
	Reply r;
	r.type = "text/csv";
	r.body = buf;
	return r;
}

Reply
Server::frame_reply (std::map<std::string, std::string> const& q)
{
	int64_t n = 0, w = 0, h = 0;
	auto get = [&q] (char const* k) {
		auto const i = q.find (k);
		return i == q.end () ? std::string () : i->second;
	};
	if (!parse_int64 (get ("frame"), n) || !parse_int64 (get ("w"), w) || !parse_int64 (get ("h"), h) || w < 1 ||
	    h < 1 || w > max_side || h > max_side) {
		return error_reply (400, "frame, w and h must be numbers, w and h from 1 to 8192");
	}
	// Both sides are at most 8192 by now, so the product is at most 67108864 and cannot overflow.
	if (w * h > _limits.frame_pixels) {
		return error_reply (413, "a picture has at most " + std::to_string (_limits.frame_pixels) + " pixels");
	}
	std::string const format = get ("format");
	PixelFormat pf;
	if (format == "bgra") {
		pf = PixelFormat::BGRA;
	} else if (format == "rgb") {
		pf = PixelFormat::RGB;
	} else {
		return error_reply (400, "format must be bgra or rgb");
	}
	std::string const file = get ("file");
	if (file.empty ()) {
		return error_reply (400, "no file");
	}

	/* the picture and its copy for the cache, until the reply is sent */
	size_t const picture = (size_t) (w * h * FrameDecoder::bytes_per_pixel (pf));
	if (2 * picture > _memory_limit) {
		return error_reply (413, "the picture is too large for this server's memory");
	}
	Reply r;
	// A 1920x1080 picture at 4 bytes a pixel takes 8294400 bytes, so 16588800 are reserved. The
	// grant travels in the reply and ends with it, after serve has sent the body.
	r.hold = grant (2 * picture);
	if (!r.hold) {
		return error_reply (503, "busy: no memory for the picture now");
	}
	std::shared_ptr<Lease> l;
	// A failure overwrites r as a whole, and the grant in it is given back too.
	if (!lease (file, n, l, r)) {
		return r;
	}
	FrameDecoder& d = l->decoder ();
	// Frames outside the video become its first or last: of 250 frames, 300 gives 249 and -5 gives
	// 0. This comes before the key is made, so 300 and 249 share one cached picture.
	n = std::max<int64_t> (0, std::min (n, d.info ().frames - 1));
	char k[96];
	snprintf (k, sizeof (k), "#%" PRId64 "#%" PRId64 "x%" PRId64 "#%s", n, w, h, format.c_str ());
	std::string const key = l->key () + k;
	r.type = "application/octet-stream";
	r.body = cache_get (key);
	// An empty body means the cache had nothing; the sides are at least 1, so a real picture is
	// not empty.
	if (!r.body.empty ()) {
		return r;
	}
	std::string error;
	if (!d.frame (n, (int) w, (int) h, pf, r.body, error)) {
		return error_reply (500, file + ": " + error);
	}
	cache_put (key, r.body);
	return r;
}

Reply
Server::listing_reply (std::string const& folder, std::string const& host)
{
	std::string resolved;
	Docroot::Result const res = _root.folder (folder, resolved);
	if (res != Docroot::Ok) {
		return error_reply (Docroot::http_status (res), folder + ": " + Docroot::text (res));
	}
	DIR* dir = opendir (resolved.c_str ());
	if (!dir) {
		return error_reply (403, folder + ": not readable");
	}
	std::vector<std::string> folders, files;
	while (dirent* e = readdir (dir)) {
		if (e->d_name[0] == '.') {
			continue;
		}
		std::string const rel = (folder.empty () || folder.back () == '/' ? folder : folder + "/") + e->d_name;
		bool is_folder = false;
		// Entries the docroot does not accept are left out of the listing without an error.
		if (_root.entry (rel, is_folder) == Docroot::Ok) {
			(is_folder ? folders : files).push_back (e->d_name);
		}
	}
	closedir (dir);
	std::sort (folders.begin (), folders.end ());
	std::sort (files.begin (), files.end ());

	/* folders are named by their URL: the host the client asked, when it
	 * is a plain host and port */
	std::string h = host;
	// The host is put into the CSV line unquoted, so a comma, quote or space in it would break the
	// line; such a host is replaced by the server's own address.
	if (h.empty () || h.find_first_not_of ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.:-[]") !=
				  std::string::npos) {
		h = "127.0.0.1:" + std::to_string (_port);
	}
	std::string base = folder;
	if (!base.empty () && base.back () != '/') {
		base += '/';
	}
	Reply r;
	r.type = "text/csv";
	for (std::string const& f : folders) {
		r.body += "D,http://" + h + "/index/" + url_encode (base + f, true) + "/," + csv_field (f) + "\n";
	}
	for (std::string const& f : files) {
		struct stat sb;
		std::string const full = resolved + "/" + f;
		long long const size = stat (full.c_str (), &sb) == 0 ? (long long) sb.st_size : 0;
		r.body += "F," + std::to_string (size) + "," + url_encode (base + f) + "," + csv_field (f) + "\n";
	}
	return r;
}

// Empties the cache, then closes the idle decoders. Busy ones stay and return to the pool
// afterwards, and their files' entries stay with them. The two locks are taken one after the
// other, not nested.
void
Server::flush ()
{
	{
		std::lock_guard<std::mutex> l (_cache_lock);
		_cache.clear ();
		_cache_index.clear ();
		_cache_size = 0;
	}
	std::lock_guard<std::mutex> l (_files_lock);
	for (auto i = _files.begin (); i != _files.end ();) {
		OpenFile& f = i->second;
		for (auto d = f.decoders.begin (); d != f.decoders.end ();) {
			d = d->busy ? std::next (d) : f.decoders.erase (d);
		}
		i = f.decoders.empty () ? _files.erase (i) : std::next (i);
	}
}

std::string
Server::cache_get (std::string const& key)
{
	std::lock_guard<std::mutex> l (_cache_lock);
	auto const i = _cache_index.find (key);
	if (i == _cache_index.end ()) {
		return std::string ();
	}
	// Moves the entry to the front as the last used. splice keeps iterators valid, so the index
	// needs no change.
	_cache.splice (_cache.begin (), _cache, i->second);
	return i->second->second;
}

void
Server::cache_put (std::string const& key, std::string const& pixels)
{
	std::lock_guard<std::mutex> l (_cache_lock);
	// With a cache of 256 MiB, pictures above 64 MiB are not kept, as one would push out too many
	// others. The key may already be there when two threads decoded the same picture at once.
	if (pixels.size () > _cache_limit / 4 || _cache_index.count (key)) {
		return;
	}
	_cache.emplace_front (key, pixels);
	_cache_index[key] = _cache.begin ();
	_cache_size += pixels.size ();
	while (_cache_size > _cache_limit && !_cache.empty ()) {
		_cache_size -= _cache.back ().second.size ();
		// The index entry goes first, because its key is read from the list node that pop_back
		// destroys. The new picture is at the front and at most a quarter of the limit, so this
		// loop does not reach it.
		_cache_index.erase (_cache.back ().first);
		_cache.pop_back ();
	}
}

} // namespace Mirvox
