/* The two window-proxy templates: building on first use, creators that
 * give nothing or are empty, and how a session reaches the windows. */
#include "tests/dummy_session.h"
#include "tests/gtk_fixture.h"

#include <cstdlib>
#include <memory>
#include <stdexcept>

#include <boost/function.hpp>
#include <glib/gstdio.h>
#include <glibmm/miscutils.h>
#include <gtkmm/window.h>

#include "sorrel/audioengine.h"
#include "sorrel/session.h"

#include "config/window_manager.h"

namespace {

// Raised by Counted and Plain; Failing throws without touching it.
int built = 0;

/* counts every session it is given and keeps the last */
struct Counted : public Gtk::Window, public SORREL::SessionHandlePtr {
	Counted () { ++built; }
	void set_session (SORREL::Session* s)
	{
		++calls;
		// The base class keeps the pointer, which the tests read back through session ().
		SessionHandlePtr::set_session (s);
	}
	int calls = 0;
};

/* a window that is no session handle */
struct Plain : public Gtk::Window {
	Plain () { ++built; }
};

// The constructor throws, so the new expression frees the storage and no pointer ever reaches the
// proxy.
struct Failing : public Gtk::Window, public SORREL::SessionHandlePtr {
	Failing () { throw std::runtime_error ("no window today"); }
};

class WindowProxyTest : public DummySessionTest<GtkTest>
{
protected:
	// Static because the suite set-up fills it once and the tests then share it, as a second
	// session to switch to.
	static inline SORREL::Session* other = nullptr;

	// Hides the base class's function of the same name, and the test framework calls only this
	// one, so the GTK set-up has to be called from here, before the session starts.
	static void SetUpTestSuite ()
	{
		GtkTest::SetUpTestSuite ();
		// A fatal assertion inside start_session () leaves only that function; this wrapper makes
		// the set-up stop as well.
		ASSERT_NO_FATAL_FAILURE (start_session ("proxy"));
		other = add_session ("B");
		ASSERT_TRUE (other);
	}

	// Runs before each test, so expected counts start from zero.
	void SetUp () override { built = 0; }
};

} // namespace

TEST_F (WindowProxyTest, NothingIsBuiltUntilAskedAndASessionOnlyWaits)
{
	WM::Proxy<Counted> p ("counted", "Counted");
	EXPECT_EQ (nullptr, p.get (false));
	EXPECT_EQ (nullptr, p.session_handle ()) << "no window, no handle";

	p.set_session (session);
	EXPECT_EQ (session, p.session ()) << "the proxy keeps it";
	EXPECT_EQ (nullptr, p.get (false));
	EXPECT_EQ (0, built);

	Counted* w = dynamic_cast<Counted*> (p.get (true));
	ASSERT_NE (nullptr, w);
	EXPECT_EQ (1, built);
	EXPECT_EQ (session, w->session ()) << "given before get returned";
	EXPECT_EQ (2, w->calls) << "through its handle, then as itself";
	// The cast picks the handle base inside the window object, whose address can differ from that
	// of the window itself.
	EXPECT_EQ (static_cast<SORREL::SessionHandlePtr*> (w), p.session_handle ());
	EXPECT_EQ (w, p.operator->());
	EXPECT_EQ (w, p.get (true)) << "kept";
	EXPECT_EQ (1, built);

	p.set_session (other);
	EXPECT_EQ (other, w->session ());
	// Two calls from building and two from the new session: 2 + 2 = 4.
	EXPECT_EQ (4, w->calls);
}

TEST_F (WindowProxyTest, ACreatorMayGiveNothingUntilThereIsASession)
{
	/* as the routing grids: no window while no session is loaded */
	SORREL::Session* current = 0;
	// Capturing by reference lets the creator see the later change of current. The cast on 0 gives
	// both branches the same pointer type.
	WM::ProxyWithConstructor<Counted> grid ("grid", "Grid",
						[&current] () { return current ? new Counted : (Counted*) 0; });
	// A null result is not remembered as final: the same call further down asks the creator again
	// and gets a window.
	EXPECT_EQ (nullptr, grid.get (true));
	EXPECT_EQ (nullptr, grid.operator->());
	EXPECT_EQ (nullptr, grid.session_handle ());
	EXPECT_EQ (0, built);

	current = session;
	grid.set_session (session);
	Counted* w = dynamic_cast<Counted*> (grid.get (true));
	ASSERT_NE (nullptr, w) << "asked again, it builds";
	EXPECT_EQ (session, w->session ());
	EXPECT_EQ (2, w->calls);
}

TEST_F (WindowProxyTest, AnEmptyCreatorOrAFailingWindowLeavesNoWindow)
{
	WM::ProxyWithConstructor<Counted> empty ("empty", "Empty", boost::function<Counted*()> ());
	EXPECT_EQ (nullptr, empty.get (false)) << "nothing asked of the creator";
	// Written out rather than with EXPECT_THROW so that the message can be checked too;
	// ADD_FAILURE catches the case where nothing is thrown.
	try {
		empty.get (true);
		ADD_FAILURE () << "an empty creator cannot build";
	} catch (boost::bad_function_call const& e) {
		EXPECT_STREQ ("call to empty boost::function", e.what ());
	}
	EXPECT_EQ (nullptr, empty.get (false));

	WM::Proxy<Failing> failing ("failing", "Failing");
	EXPECT_THROW (failing.get (true), std::runtime_error);
	EXPECT_EQ (nullptr, failing.get (false));
	WM::ProxyWithConstructor<Failing> failing_creator ("failing-creator", "Failing", [] () { return new Failing; });
	// Calling the operator by name gives its plain pointer result without going on to a member. It
	// builds on demand like get (true), hence the exception.
	EXPECT_THROW (failing_creator.operator->(), std::runtime_error);
	EXPECT_EQ (nullptr, failing_creator.get (false));
}

TEST_F (WindowProxyTest, TheRegistryReachesOnlyBuiltWindows)
{
	WM::Manager& wm = WM::Manager::instance ();
	WM::Proxy<Counted> shown ("shown", "Shown");
	WM::Proxy<Counted> unbuilt ("unbuilt", "Unbuilt");
	WM::Proxy<Plain> plain ("plain", "Plain");
	// The proxies come from different template instances, so the casts give the list one element
	// type.
	for (WM::ProxyBase* p : { (WM::ProxyBase*) &shown, (WM::ProxyBase*) &unbuilt, (WM::ProxyBase*) &plain }) {
		wm.register_window (p);
	}
	Counted* w = dynamic_cast<Counted*> (shown.get (true));
	ASSERT_NE (nullptr, w);
	ASSERT_NE (nullptr, plain.get (true));
	EXPECT_EQ (nullptr, plain.session_handle ()) << "no handle in a plain window";
	// Building already made calls, so the later checks are relative: each set_session () on the
	// registry adds 2, a null one included.
	int const before = w->calls;

	wm.set_session (session);
	EXPECT_EQ (before + 2, w->calls);
	EXPECT_EQ (session, w->session ());
	EXPECT_EQ (nullptr, unbuilt.get (false)) << "not built for a session";
	EXPECT_EQ (session, unbuilt.session ());
	EXPECT_EQ (session, plain.session ());
	// Only shown and plain have been built; unbuilt merely keeps the session for later.
	EXPECT_EQ (2, built);

	wm.set_session (0);
	EXPECT_EQ (before + 4, w->calls);
	EXPECT_EQ (nullptr, w->session ());

	/* a window built later gets what the registry handed out last */
	wm.set_session (other);
	Counted* late = dynamic_cast<Counted*> (unbuilt.get (true));
	ASSERT_NE (nullptr, late);
	EXPECT_EQ (other, late->session ());

	// The registry hands sessions to the proxies it holds, so the null goes out before they are
	// removed.
	wm.set_session (0);
	for (WM::ProxyBase* p : { (WM::ProxyBase*) &shown, (WM::ProxyBase*) &unbuilt, (WM::ProxyBase*) &plain }) {
		wm.remove (p);
	}
}
