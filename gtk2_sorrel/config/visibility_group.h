/* VisibilityGroup: a named set of optional GUI elements the user shows or
 * hides from a right-click menu of check items (or a list view). The
 * choice is one string, the ids of the chosen members joined by commas,
 * that the owner keeps under the group's state name.
 *
 * Held by value in its owner; members' widgets are not owned. GUI thread
 * only.
 */
#pragma once

#include <string>
#include <vector>

#include <boost/function.hpp>
#include <boost/optional.hpp>
#include <gtkmm/liststore.h>
#include <gtkmm/treeview.h>
#include <gtkmm/widget.h>

#include "kiln/signals.h"

class XMLNode;

class VisibilityGroup
{
public:
	explicit VisibilityGroup (std::string const& name);

	void add (Gtk::Widget*, std::string const& id, std::string const& name, bool visible = false,
		  boost::function<boost::optional<bool> ()> override_ = 0);

	bool button_press_event (GdkEventButton*);
	Gtk::TreeView* list_view ();
	void set_state (XMLNode const&);
	void set_state (std::string);
	std::string get_state_name () const { return _xml_property_name; }
	std::string get_state_value () const;

	static std::string remove_element (std::string const& from, std::string const& element);
	static std::string add_element (std::string const& from, std::string const& element);

	void update ();

	Kiln::Signal0<void> VisibilityChanged;

	struct Member {
		Gtk::Widget* widget;
		std::string id;
		std::string name;
		bool visible;
		boost::function<boost::optional<bool> ()> override;
	};

	std::vector<Member> const& members () const { return _members; }
	bool should_actually_be_visible (Member const&) const;

private:
	class ModelColumns : public Gtk::TreeModelColumnRecord
	{
	public:
		ModelColumns ()
		{
			add (visible);
			add (name);
			add (member);
		}
		Gtk::TreeModelColumn<bool> visible;
		Gtk::TreeModelColumn<std::string> name;
		/* the member's position in the list */
		Gtk::TreeModelColumn<int> member;
	};

	void toggle (size_t);
	void list_view_visible_changed (std::string const&);
	void update_list_view ();

	std::vector<Member> _members;
	std::string _xml_property_name;
	ModelColumns _model_columns;
	Glib::RefPtr<Gtk::ListStore> _model;
	bool _ignore_list_view_change;
};
