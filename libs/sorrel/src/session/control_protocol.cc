/*
 * Holds what control surfaces share: static signals through which they make requests, an optional
 * lookup for action names, and the first selected stripable. It also gives a protocol its saved
 * settings node, its entry in the session's state, and an editor built on demand through
 * callbacks.
 */
#include "sorrel/control_protocol.h"

#include <atomic>
#include <mutex>

#include <kiln/xml++.h>

#include "sorrel/session.h"

namespace SORREL {

Kiln::Signal0<void> ControlProtocol::ZoomToSession;
Kiln::Signal0<void> ControlProtocol::ZoomIn;
Kiln::Signal0<void> ControlProtocol::ZoomOut;
Kiln::Signal0<void> ControlProtocol::Undo;
Kiln::Signal0<void> ControlProtocol::Redo;
Kiln::Signal0<void> ControlProtocol::CloseDialog;
Kiln::Signal1<void, float> ControlProtocol::ScrollTimeline;
Kiln::Signal0<void> ControlProtocol::StepTracksUp;
Kiln::Signal0<void> ControlProtocol::StepTracksDown;
Kiln::Signal1<void, uint32_t> ControlProtocol::GotoView;
Kiln::Signal0<void> ControlProtocol::VerticalZoomInAll;
Kiln::Signal0<void> ControlProtocol::VerticalZoomOutAll;
Kiln::Signal0<void> ControlProtocol::VerticalZoomInSelected;
Kiln::Signal0<void> ControlProtocol::VerticalZoomOutSelected;
Kiln::Signal1<void, boost::shared_ptr<Stripable>> ControlProtocol::AddStripableToSelection;
Kiln::Signal1<void, boost::shared_ptr<Stripable>> ControlProtocol::RemoveStripableFromSelection;
Kiln::Signal1<void, boost::shared_ptr<Stripable>> ControlProtocol::ToggleStripableSelection;
Kiln::Signal1<void, boost::shared_ptr<Stripable>> ControlProtocol::SetStripableSelection;
Kiln::Signal0<void> ControlProtocol::ClearStripableSelection;

Kiln::Signal2<void, std::string, std::string> BasicUI::AccessAction;

namespace {
std::atomic<BasicUI::ActionFinder> action_finder { nullptr };
}

void
BasicUI::set_action_finder (ActionFinder f)
{
	action_finder.store (f);
}

bool
BasicUI::has_action (std::string const& group, std::string const& name)
{
	// The pointer is loaded once so that the test and the call see the same finder. Until one is
	// set, any action is reported as existing.
	ActionFinder const f = action_finder.load ();
	return !f || f (group, name);
}

XMLNode&
ControlProtocol::get_state ()
{
	XMLNode* node = new XMLNode ("Protocol");
	node->set_property ("name", _name);
	return *node;
}

XMLNode const*
ControlProtocol::session_state_of (Session& s) const
{
	// The result points into the session's own node and is not a copy. It is null when nothing is
	// saved under this protocol's name.
	XMLNode const* all = s.control_protocol_state ();
	if (!all) {
		return nullptr;
	}
	for (XMLNode const* c : all->children ("Protocol")) {
		std::string n;
		if (c->get_property ("name", n) && n == _name) {
			return c;
		}
	}
	return nullptr;
}

void*
ControlProtocol::get_gui ()
{
	// The editor is made on the first request and reused until tear_down_gui() clears it; without
	// a make callback the result is null.
	if (!_gui && _editor.make) {
		_gui = _editor.make (*this);
	}
	return _gui;
}

void
ControlProtocol::tear_down_gui ()
{
	if (_gui && _editor.destroy) {
		_editor.destroy (_gui);
	}
	_gui = nullptr;
}

namespace {
std::mutex first_selected_lock;
// A weak pointer keeps the selection from prolonging the stripable's life, so readers get null
// once it is gone. The mutex is needed because assigning and locking the same weak_ptr from two
// threads is a data race.
boost::weak_ptr<Stripable> first_selected;
} // namespace

void
ControlProtocol::set_first_selected_stripable (boost::shared_ptr<Stripable> s)
{
	std::lock_guard<std::mutex> lm (first_selected_lock);
	first_selected = s;
}

boost::shared_ptr<Stripable>
ControlProtocol::first_selected_stripable ()
{
	std::lock_guard<std::mutex> lm (first_selected_lock);
	return first_selected.lock ();
}

} // namespace SORREL
