/* ControlProtocol: the base of the control-surface protocols that the
 * ControlProtocolManager starts and stops: a protocol's settings, what it
 * keeps with a session, its ports and its settings editor; and what a
 * surface asks of the program's views, as class-wide signals. Surfaces
 * emit those from their own threads; the views connect with their GUI
 * event loop, which delivers them there. */
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include <kiln/signals.h>

class XMLNode;

namespace SORREL {

class Bundle;
class ControlProtocol;
class Session;
class Stripable;

/* the selected stripables as the surfaces are told of them, in the order
 * of the session's selection */
typedef std::vector<boost::weak_ptr<Stripable>> StripableNotificationList;
typedef boost::shared_ptr<StripableNotificationList> StripableNotificationListPtr;

/* How the program makes a protocol's settings editor: the engine knows no
 * toolkit, so the GUI hands the manager these for the protocols it has
 * editors for. make returns a new toolkit widget (a Gtk::Widget*) for the
 * running protocol; destroy takes such a widget down with whatever window
 * holds it. Both run in the GUI thread. */
struct ControlProtocolEditor {
	boost::function<void*(ControlProtocol&)> make;
	boost::function<void (void*)> destroy;
};

class ControlProtocol
{
public:
	explicit ControlProtocol (std::string const& name = std::string ())
		: _name (name)
	{
	}
	/* the derived destructor takes down the editor (tear_down_gui) */
	virtual ~ControlProtocol () {}

	std::string const& name () const { return _name; }

	/* The session to drive, none while there is none. The GUI thread;
	 * once it returns, nothing of the surface touches the session it
	 * replaced. A surface reads what it keeps with the session from
	 * session_state_of. */
	virtual void set_session (Session*) {}
	/* what the surface keeps with the session it drives (learned
	 * bindings), a new node named "Protocol"; null for nothing */
	virtual XMLNode* get_session_state () { return nullptr; }
	/* what the session was loaded with for a protocol of this name */
	XMLNode const* session_state_of (Session&) const;

	/* the surface's settings, kept in the program's configuration: a new
	 * node named "Protocol", and taken back before set_session */
	virtual XMLNode& get_state ();
	virtual int set_state (XMLNode const&, int /*version*/) { return 0; }

	/* the session's selection changed; a surface that shows the selected
	 * strips follows it */
	virtual void stripable_selection_changed (StripableNotificationListPtr) {}
	/* a surface with a settings window of its own, and taking it down */
	virtual bool has_editor () const { return bool (_editor.make); }
	virtual void tear_down_gui ();
	/* the settings editor as a toolkit widget (a Gtk::Widget*), which the
	 * surface keeps; null when it has none. Opaque here: the engine knows
	 * no toolkit. */
	virtual void* get_gui ();
	/* the manager hands on what the GUI gave for the protocol's name */
	void set_editor (ControlProtocolEditor const& e) { _editor = e; }
	/* the ports the surface offers for routing, as bundles */
	virtual std::list<boost::shared_ptr<Bundle>> bundles () { return std::list<boost::shared_ptr<Bundle>> (); }

	/* the timeline's zoom, and the session's history by one step */
	static Kiln::Signal0<void> ZoomToSession;
	static Kiln::Signal0<void> ZoomIn;
	static Kiln::Signal0<void> ZoomOut;
	static Kiln::Signal0<void> Undo;
	static Kiln::Signal0<void> Redo;
	/* the dialog in front goes */
	static Kiln::Signal0<void> CloseDialog;
	/* the timeline by a signed fraction of a page */
	static Kiln::Signal1<void, float> ScrollTimeline;
	/* the lanes one step up or down */
	static Kiln::Signal0<void> StepTracksUp;
	static Kiln::Signal0<void> StepTracksDown;
	/* recall saved view n */
	static Kiln::Signal1<void, uint32_t> GotoView;
	/* lane heights, of all lanes or of the selected ones */
	static Kiln::Signal0<void> VerticalZoomInAll;
	static Kiln::Signal0<void> VerticalZoomOutAll;
	static Kiln::Signal0<void> VerticalZoomInSelected;
	static Kiln::Signal0<void> VerticalZoomOutSelected;
	/* the track selection */
	static Kiln::Signal1<void, boost::shared_ptr<Stripable>> AddStripableToSelection;
	static Kiln::Signal1<void, boost::shared_ptr<Stripable>> RemoveStripableFromSelection;
	static Kiln::Signal1<void, boost::shared_ptr<Stripable>> ToggleStripableSelection;
	static Kiln::Signal1<void, boost::shared_ptr<Stripable>> SetStripableSelection;
	static Kiln::Signal0<void> ClearStripableSelection;

	/* the stripable the GUI last made the first of its selection (none
	 * when the lane it selected shows none); surfaces read it from their
	 * own threads */
	static void set_first_selected_stripable (boost::shared_ptr<Stripable>);
	static boost::shared_ptr<Stripable> first_selected_stripable ();

private:
	std::string _name;
	ControlProtocolEditor _editor;
	void* _gui = nullptr;
};

/* what any surface may ask of the program: an action by its group and name */
class BasicUI
{
public:
	static Kiln::Signal2<void, std::string, std::string> AccessAction;

	/* whether the program has an action, for a surface to answer a
	 * request for one it has not (any thread): the program sets how it
	 * is found; until then every action is taken */
	typedef bool (*ActionFinder) (std::string const& group, std::string const& name);
	static void set_action_finder (ActionFinder);
	static bool has_action (std::string const& group, std::string const& name);
};

} // namespace SORREL
