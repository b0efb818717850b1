/* TimeAxisView: the base of every editor lane: its place among the
 * editor's lanes, its child lanes and its selected state. Derived lanes
 * announce their destruction through CatchDeletion.
 *
 * GUI thread only. */
#pragma once

#include <vector>

#include <boost/shared_ptr.hpp>

#include "kiln/signals.h"

#include "lanes/axis_view.h"

class PublicEditor;
class TimeSelection;

namespace SORREL {
class Playlist;
class RouteGroup;
class Session;
} // namespace SORREL

namespace SorrelCanvas {
class Canvas;
}

class TimeAxisView : public virtual AxisView
{
public:
	typedef std::vector<boost::shared_ptr<TimeAxisView> > Children;

	TimeAxisView (SORREL::Session*, PublicEditor&, TimeAxisView* parent, SorrelCanvas::Canvas&);
	virtual ~TimeAxisView ();

	static Kiln::Signal1<void, TimeAxisView*> CatchDeletion;

	void set_selected (bool yn) override;

	virtual SORREL::RouteGroup* route_group () const { return 0; }
	virtual boost::shared_ptr<SORREL::Playlist> playlist () const { return boost::shared_ptr<SORREL::Playlist> (); }
	virtual void show_selection (TimeSelection&) {}
	virtual void hide_selection () {}

	/* the header's row among the editor's lanes */
	int order () const { return _order; }
	bool hidden () const { return _hidden; }
	TimeAxisView* get_parent () const { return parent; }

	void add_child (boost::shared_ptr<TimeAxisView>);
	/* the children that are shown, in display order */
	Children get_child_list () const;

protected:
	PublicEditor& editor;
	TimeAxisView* parent;
	Children children;
	int _order = 0;
	bool _hidden = true;
};
