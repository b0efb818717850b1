/* The session's loop and punch ranges as the editor sets them: one
 * location of each, made the first time, every change one undo step. */
#include "editor/editor.h"

#include "kiln/memento_command.h"
#include "sorrel/location.h"
#include "sorrel/session.h"

#include "app/i18n.h"

using SORREL::Location;
using SORREL::samplepos_t;

namespace {

/* the loop or the punch flavour of the same steps */
struct RangeKind {
	Location::Flags flag;
	char const* name;
	Location* (SORREL::Locations::*find) () const;
	void (SORREL::Session::*make_current) (Location*);
};

RangeKind const loop_kind = { Location::IsAutoLoop, N_ ("Loop"), &SORREL::Locations::auto_loop_location,
			      &SORREL::Session::set_auto_loop_location };
RangeKind const punch_kind = { Location::IsAutoPunch, N_ ("Punch"), &SORREL::Locations::auto_punch_location,
			       &SORREL::Session::set_auto_punch_location };

void
set_transport_range (Editor& ed, SORREL::Session* s, RangeKind const& k, samplepos_t start, samplepos_t end,
		     std::string const& cmd)
{
	/* a range the session file could not hold is no range */
	if (!s || start < 0 || end < start) {
		return;
	}
	ed.begin_reversible_command (cmd);
	SORREL::Locations& ls = *s->locations ();
	if (Location* l = (ls.*k.find) ()) {
		XMLNode& before = l->get_state ();
		l->set_hidden (false, &ed);
		l->set (start, end, true, 0);
		s->add_command (new MementoCommand<Location> (*l, &before, &l->get_state ()));
	} else {
		/* grid divisions come with snapping: exact positions meanwhile */
		Location* made = new Location (*s, start, end, _ (k.name), k.flag, 0);
		XMLNode& before = ls.get_state ();
		ls.add (made, true);
		(s->*k.make_current) (made);
		s->add_command (new MementoCommand<SORREL::Locations> (ls, &before, &ls.get_state ()));
	}
	ed.commit_reversible_command ();
}

} // namespace

Location*
Editor::transport_loop_location ()
{
	return _session ? _session->locations ()->auto_loop_location () : 0;
}

Location*
Editor::transport_punch_location ()
{
	return _session ? _session->locations ()->auto_punch_location () : 0;
}

void
Editor::name_transport_ranges ()
{
	if (Location* l = transport_loop_location ()) {
		l->set_name (_ (loop_kind.name));
	}
	if (Location* l = transport_punch_location ()) {
		l->set_name (_ (punch_kind.name));
	}
}

void
Editor::set_loop_range (samplepos_t start, samplepos_t end, std::string const& cmd)
{
	set_transport_range (*this, _session, loop_kind, start, end, cmd);
}

void
Editor::set_punch_range (samplepos_t start, samplepos_t end, std::string const& cmd)
{
	set_transport_range (*this, _session, punch_kind, start, end, cmd);
}
