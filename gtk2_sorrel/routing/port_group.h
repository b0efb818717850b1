/* PortGroup, PortGroupList: the model of one side of a routing grid. A
 * side is an ordered list of named groups ("Hardware", "... Tracks"), each
 * holding bundles in the order they were added, each bundle with the IO
 * whose ports it presents and the colour to draw it with. gather() fills
 * a side from the session and the engine; the selectors fill theirs by
 * hand.
 *
 * GUI thread only. The bundles' change notices are delivered there through
 * the GUI event loop; a list's two change signals can be held back while a
 * side is refilled, so that a refill reaches the grid once. */
#pragma once

#include <list>
#include <set>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include <gdkmm/color.h>
#include <sigc++/trackable.h>

#include "kiln/scoped_connections.h"
#include "kiln/signals.h"
#include "sorrel/bundle.h"
#include "sorrel/chan_count.h"

namespace SORREL {
class IO;
class Processor;
class Session;
} // namespace SORREL

class PortGroup : public sigc::trackable
{
public:
	explicit PortGroup (std::string const& n);
	~PortGroup ();

	/* one bundle as shown in a group; owned by its group */
	struct BundleRecord {
		BundleRecord (boost::shared_ptr<SORREL::Bundle>, boost::shared_ptr<SORREL::IO>, Gdk::Color,
			      bool has_colour);

		boost::shared_ptr<SORREL::Bundle> bundle;
		/* the IO whose ports the bundle presents, not kept alive */
		boost::weak_ptr<SORREL::IO> io;
		Gdk::Color colour;
		bool has_colour;
		Kiln::ScopedConnection changed_connection;
	};

	typedef std::list<BundleRecord*> BundleList;

	/* the three refuse a bundle with the same ports as one present, the
	 * first unless allow_dups */
	void add_bundle (boost::shared_ptr<SORREL::Bundle>, bool allow_dups = false);
	void add_bundle (boost::shared_ptr<SORREL::Bundle>, boost::shared_ptr<SORREL::IO>);
	void add_bundle (boost::shared_ptr<SORREL::Bundle>, boost::shared_ptr<SORREL::IO>, Gdk::Color);
	void remove_bundle (boost::shared_ptr<SORREL::Bundle>);
	void clear ();

	BundleList const& bundles () const { return _bundles; }
	/* only for a group that holds a bundle */
	boost::shared_ptr<SORREL::Bundle> only_bundle ();
	SORREL::ChanCount total_channels () const;
	/* of the first record holding the bundle; null when its IO has gone */
	boost::shared_ptr<SORREL::IO> io_from_bundle (boost::shared_ptr<SORREL::Bundle>) const;
	/* some channel of some bundle is exactly that one port */
	bool has_port (std::string const&) const;
	/* drops the bundles whose channels all stand in a larger bundle of
	 * the group; tells nothing */
	void remove_duplicates ();

	std::string const name;

	Kiln::Signal0<void> Changed;
	Kiln::Signal1<void, SORREL::Bundle::Change> BundleChanged;

private:
	void bundle_changed (SORREL::Bundle::Change);
	void add_bundle_internal (boost::shared_ptr<SORREL::Bundle>, boost::shared_ptr<SORREL::IO>, bool has_colour,
				  Gdk::Color, bool allow_dups);

	BundleList _bundles;
};

class PortGroupList : public sigc::trackable
{
public:
	typedef std::vector<boost::shared_ptr<PortGroup>> List;

	PortGroupList ();
	~PortGroupList ();

	void add_group (boost::shared_ptr<PortGroup>);
	void add_group_if_not_empty (boost::shared_ptr<PortGroup>);
	/* Rebuilds the list from the session and the engine: the ports that
	 * receive signal (inputs) or that send it, of one data type (NIL:
	 * both). allow_dups lets the user's and session's bundles repeat each
	 * other's ports in "Hardware". */
	void gather (SORREL::Session*, SORREL::DataType, bool inputs, bool allow_dups = false,
		     bool use_session_bundles = false);
	/* every record of every group, in order; rebuilt on each call */
	PortGroup::BundleList const& bundles () const;
	void clear ();
	void remove_bundle (boost::shared_ptr<SORREL::Bundle>);
	SORREL::ChanCount total_channels () const;
	boost::shared_ptr<SORREL::IO> io_from_bundle (boost::shared_ptr<SORREL::Bundle>) const;

	List::size_type size () const { return _groups.size (); }
	List::const_iterator begin () const { return _groups.begin (); }
	List::const_iterator end () const { return _groups.end (); }
	bool empty () const { return _groups.empty (); }

	/* not counted: one resume ends any number of suspensions */
	void suspend_signals ();
	void resume_signals ();

	Kiln::Signal0<void> Changed;
	Kiln::Signal1<void, SORREL::Bundle::Change> BundleChanged;

private:
	void emit_changed ();
	void emit_bundle_changed (SORREL::Bundle::Change);

	boost::shared_ptr<SORREL::Bundle> make_bundle_from_ports (std::vector<std::string> const&, SORREL::DataType,
								  bool inputs,
								  std::string const& bundle_name = "") const;
	std::string common_prefix (std::vector<std::string> const&) const;
	std::string common_prefix_before (std::vector<std::string> const&, std::string const& separators) const;
	bool port_has_prefix (std::string const& port, std::string const& prefix) const;
	/* a send's, return's or port insert's IO of that direction, once per
	 * route */
	void maybe_add_processor_to_list (boost::weak_ptr<SORREL::Processor>,
					  std::list<boost::shared_ptr<SORREL::IO>>* route_ios, bool inputs,
					  std::set<boost::shared_ptr<SORREL::IO>>& used_io);

	mutable PortGroup::BundleList _bundles;
	List _groups;
	Kiln::ScopedConnectionList _bundle_changed_connections;
	Kiln::ScopedConnectionList _changed_connections;
	bool _signals_suspended;
	bool _pending_change;
	SORREL::Bundle::Change _pending_bundle_change;
};
