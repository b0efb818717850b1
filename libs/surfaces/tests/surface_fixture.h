/* The surfaces' fixtures: a session on the engine's dummy back end, and a
 * MIDI device of the test's own, two engine ports served like a surface's
 * and wired to a surface's ports, that sends messages and collects what
 * comes back. */
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sorrel/async_midi_port.h"
#include "sorrel/audio_track.h"
#include "sorrel/audioengine.h"
#include "sorrel/port.h"
#include "sorrel/session.h"
#include "sorrel/session_routes.h"

#include "session_fixture.h"

namespace SorrelSurfacesTest {

typedef std::vector<uint8_t> Bytes;

class TestDevice
{
public:
	/* its ports, served; name tells them apart from another device's */
	explicit TestDevice (std::string const& name = "device")
		: out (SORREL::make_port<SORREL::AsyncMidiPort> (name + " out", 8192))
		, in (SORREL::make_port<SORREL::AsyncMidiInput> (name + " in", 8192))
	{
		out->set_served (true);
		in->set_served (true);
	}
	~TestDevice ()
	{
		out->set_served (false);
		in->set_served (false);
	}

	/* wired to a surface's input and output */
	bool wire (SORREL::Port& surface_in, SORREL::Port& surface_out)
	{
		return out->connect (surface_in.full_name ()) == 0 && surface_out.connect (in->full_name ()) == 0;
	}

	bool send (Bytes const& m) { return out->write (m.data (), m.size (), 0) == (int) m.size (); }

	/* what came back so far, message by message */
	std::vector<Bytes> const& received ()
	{
		uint8_t buf[SORREL::AsyncMidiInput::max_size];
		while (size_t n = in->read (buf)) {
			got.emplace_back (buf, buf + n);
		}
		return got;
	}
	bool has_received (Bytes const& m)
	{
		for (Bytes const& b : received ()) {
			if (b == m) {
				return true;
			}
		}
		return false;
	}
	void forget () { received (), got.clear (); }

	boost::shared_ptr<SORREL::AsyncMidiPort> out;
	boost::shared_ptr<SORREL::AsyncMidiInput> in;
	std::vector<Bytes> got;
};

/* The warnings and errors told while it lives, from any thread: the
 * surfaces tell theirs in their own. */
class Warnings : public Receiver
{
public:
	Warnings ()
	{
		listen_to (Kiln::warning);
		listen_to (Kiln::error);
	}
	~Warnings () override { hangup (); }
	std::string text () const
	{
		std::lock_guard<std::mutex> lm (_lock);
		return _text;
	}
	/* how many lines hold the text */
	int count (std::string const& what) const
	{
		int n = 0;
		std::istringstream in (text ());
		for (std::string line; std::getline (in, line);) {
			n += line.find (what) != std::string::npos ? 1 : 0;
		}
		return n;
	}

protected:
	void receive (Transmitter::Channel, char const* msg) override
	{
		std::lock_guard<std::mutex> lm (_lock);
		_text += std::string (msg) + "\n";
	}

private:
	mutable std::mutex _lock;
	std::string _text;
};

class SurfaceSessionTest : public SorrelTest::SessionTest
{
protected:
	void SetUp () override
	{
		SorrelTest::SessionTest::SetUp ();
		session = make_session ("surfaces");
		ASSERT_TRUE (session);
		for (char const* n : { "One", "Two" }) {
			ASSERT_EQ (1u, session->routes ().new_audio_track (1, 2, nullptr, 1, n).size ());
		}
	}
	void TearDown () override
	{
		if (session) {
			engine->set_session (nullptr);
		}
		session.reset ();
		SorrelTest::SessionTest::TearDown ();
	}

	boost::shared_ptr<SORREL::Route> strip (size_t n) const
	{
		return session->routes ().route_by_name (n == 1 ? "One" : "Two");
	}

	std::unique_ptr<SORREL::Session> session;
};

} // namespace SorrelSurfacesTest
