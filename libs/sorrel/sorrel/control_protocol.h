/* ControlProtocol: what a control surface asks of the program's views,
 * as class-wide signals. Surfaces emit them from their own threads; the
 * views connect with their GUI event loop, which delivers them there. */
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include <kiln/signals.h>

namespace SORREL {

class Bundle;
class Stripable;

/* the selected stripables as the surfaces are told of them, in the order
 * of the session's selection */
typedef std::vector<boost::weak_ptr<Stripable>> StripableNotificationList;
typedef boost::shared_ptr<StripableNotificationList> StripableNotificationListPtr;

class ControlProtocol
{
public:
	virtual ~ControlProtocol () {}
	/* the session's selection changed; a surface that shows the selected
	 * strips follows it */
	virtual void stripable_selection_changed (StripableNotificationListPtr) {}
	/* a surface with a settings window of its own, and taking it down */
	virtual bool has_editor () const { return false; }
	virtual void tear_down_gui () {}
	/* the settings editor as a toolkit widget (a Gtk::Widget*), which the
	 * surface keeps; null when it has none. Opaque here: the engine knows
	 * no toolkit. */
	virtual void* get_gui () { return nullptr; }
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
};

/* what any surface may ask of the program: an action by its group and name */
class BasicUI
{
public:
	static Kiln::Signal2<void, std::string, std::string> AccessAction;
};

} // namespace SORREL
