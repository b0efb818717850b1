/* The engine's session on a JACK dummy server of the test's own, and a
 * JACK client of the test's own whose one output plays what it is given. */
#pragma once

#include <atomic>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <jack/jack.h>

#include "../session_fixture.h"
#include "jack_test_server.h"

namespace SorrelTest {

class JackSessionTest : public SessionTest
{
protected:
	explicit JackSessionTest (std::vector<std::string> const& driver_args,
				  std::vector<std::string> const& server_args = std::vector<std::string> ())
		: server (driver_args, server_args)
	{
	}
	void SetUp () override
	{
		ASSERT_FALSE (server.name ().empty ()) << server.error ();
		ASSERT_TRUE (server.start ()) << server.error ();
		SessionTest::SetUp ();
		ASSERT_EQ (engine->stop (), 0);
		ASSERT_TRUE (engine->set_backend ("JACK", "Unit-Test", ""));
		ASSERT_EQ (engine->start (), 0) << engine->last_backend_error ();
	}
	void TearDown () override
	{
		SessionTest::TearDown ();
		server.stop ();
	}

	JackTestServer server;
};

/* "<name>:out" carries one sample of next () after another, called in the
 * client's process thread */
class FeedClient
{
public:
	FeedClient (char const* name, std::function<float ()> next)
		: _next (std::move (next))
	{
		jack_status_t st;
		client = SorrelTest::open_test_client (name, JackNullOption, &st);
		if (!client) {
			return;
		}
		out = jack_port_register (client, "out", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
		jack_set_process_callback (client, &FeedClient::process, this);
		jack_activate (client);
	}
	~FeedClient ()
	{
		if (client) {
			jack_deactivate (client);
			jack_client_close (client);
		}
	}
	FeedClient (FeedClient const&) = delete;
	FeedClient& operator= (FeedClient const&) = delete;

	jack_client_t* client = nullptr;
	jack_port_t* out = nullptr;

private:
	/* the buffer is handed over by the server, which the thread checker does not see */
	__attribute__ ((no_sanitize ("thread"))) static int process (jack_nframes_t n, void* arg)
	{
		FeedClient* self = static_cast<FeedClient*> (arg);
		float* o = static_cast<float*> (jack_port_get_buffer (self->out, n));
		for (jack_nframes_t i = 0; i < n; ++i) {
			o[i] = self->_next ();
		}
		return 0;
	}
	std::function<float ()> _next;
};

/* "<name>:in" keeps what reaches it from a moment asked for, until full */
class EarClient
{
public:
	EarClient (char const* name, size_t capacity)
		: _got (capacity, 0.f)
	{
		jack_status_t st;
		client = SorrelTest::open_test_client (name, JackNullOption, &st);
		if (!client) {
			return;
		}
		in = jack_port_register (client, "in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
		jack_set_process_callback (client, &EarClient::process, this);
		jack_activate (client);
	}
	~EarClient ()
	{
		if (client) {
			jack_deactivate (client);
			jack_client_close (client);
		}
	}
	EarClient (EarClient const&) = delete;
	EarClient& operator= (EarClient const&) = delete;

	void listen () { _n.store (0, std::memory_order_release); }
	bool full () const { return _n.load (std::memory_order_acquire) == _got.size (); }
	/* what it kept; only once full () */
	std::vector<float> const& got () const { return _got; }

	jack_client_t* client = nullptr;
	jack_port_t* in = nullptr;

private:
	__attribute__ ((no_sanitize ("thread"))) static int process (jack_nframes_t n, void* arg)
	{
		EarClient* self = static_cast<EarClient*> (arg);
		float const* b = static_cast<float const*> (jack_port_get_buffer (self->in, n));
		size_t k = self->_n.load (std::memory_order_acquire);
		for (jack_nframes_t i = 0; i < n && k < self->_got.size (); ++i) {
			self->_got[k++] = b[i];
		}
		self->_n.store (k, std::memory_order_release);
		return 0;
	}
	std::vector<float> _got;
	std::atomic<size_t> _n { 0 };
};

} // namespace SorrelTest
