/* The rows of a configuration's option list expanded into one part of its
   class, so that RCConfiguration and SessionConfiguration have their
   getters, setters, members and registration written once. Included once
   per part, with no include guard: the includer defines SORREL_CONFIG_ROWS
   (the rows file, a string) and one of the parts below; this file
   undefines both again.

     SORREL_CONFIG_ACCESSORS     get_<var>() and set_<var>(value): the
				 setter announces the key on
				 ParameterChanged only when the value
				 changed (public)
     SORREL_CONFIG_MEMBERS       the variables (private)
     SORREL_CONFIG_INITIALIZERS  the constructor's initializers, each after
				 a comma
     SORREL_CONFIG_REGISTRATION  the constructor body's add_variable of
				 each, in the order of the rows, with the
				 ranges SORREL_CONFIG_RANGES (an array of
				 Kiln::ConfigRange) applied to the plain
				 rows first */

#undef CONFIG_VARIABLE
#undef CONFIG_VARIABLE_SPECIAL
#if defined(SORREL_CONFIG_ACCESSORS)
#define CONFIG_VARIABLE(Type, var, name, value)                                                                        \
	Type get_##var () const                                                                                        \
	{                                                                                                              \
		return var.get ();                                                                                     \
	}                                                                                                              \
	bool set_##var (Type val)                                                                                      \
	{                                                                                                              \
		bool ret = var.set (val);                                                                              \
		if (ret) {                                                                                             \
			ParameterChanged (std::string (name));                                                         \
		}                                                                                                      \
		return ret;                                                                                            \
	}
#define CONFIG_VARIABLE_SPECIAL(Type, var, name, value, mutator) CONFIG_VARIABLE (Type, var, name, value)
#elif defined(SORREL_CONFIG_MEMBERS)
#define CONFIG_VARIABLE(Type, var, name, value) Kiln::ConfigVariable<Type> var;
#define CONFIG_VARIABLE_SPECIAL(Type, var, name, value, mutator) Kiln::ConfigVariableWithMutation<Type> var;
#elif defined(SORREL_CONFIG_INITIALIZERS)
#define CONFIG_VARIABLE(Type, var, name, value) , var (name, value)
#define CONFIG_VARIABLE_SPECIAL(Type, var, name, value, mutator) , var (name, value, mutator)
#elif defined(SORREL_CONFIG_REGISTRATION)
#define CONFIG_VARIABLE(Type, var, name, value)                                                                        \
	Kiln::apply_range (var, SORREL_CONFIG_RANGES);                                                                 \
	add_variable (var);
#define CONFIG_VARIABLE_SPECIAL(Type, var, name, value, mutator) add_variable (var);
#else
#error "configuration_rows.h: define the part to expand"
#endif

#include SORREL_CONFIG_ROWS

#undef CONFIG_VARIABLE
#undef CONFIG_VARIABLE_SPECIAL
#undef SORREL_CONFIG_ROWS
#undef SORREL_CONFIG_ACCESSORS
#undef SORREL_CONFIG_MEMBERS
#undef SORREL_CONFIG_INITIALIZERS
#undef SORREL_CONFIG_REGISTRATION
