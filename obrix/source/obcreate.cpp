// Creation and destruction of an object [main-thread] (host's global region
// held, one object at a time): the creation arguments checked against the
// class's codes, the host record made, the object constructed into it and
// initialised; and the way back.
#include "obbase.h"
#include "obdefer.h"
#include "oblib.h"

#include <cmath>
#include <cstring>
#include <exception>

namespace {

// Float to a 64-bit integer, truncated toward zero and saturated; NaN gives 0.
t_atom_long TruncToLong(double v)
{
    if (std::isnan(v)) return 0;
    if (v >= 9223372036854775807.0) return INT64_MAX;
    if (v <= -9223372036854775808.0) return INT64_MIN;
    return (t_atom_long)v;
}

enum ArgFailure { arg_ok, arg_notenough, arg_toomany, arg_nomatch };

// Tests and converts the creation arguments of a class that declares a fixed
// list of types.
ArgFailure ConvertArgs(const obrix_class *cls, int argc, const atom *argv,
                       atom *out)
{
    if (argc > cls->argcount) return arg_toomany;
    for (int i = 0; i < cls->argcount; ++i) {
        const int tp = cls->argtypes[i];
        const bool have = i < argc;
        atom &d = out[i];
        switch (tp) {
        case A_SYM:
        case A_DEFSYM:
            if (have) {
                if (argv[i].a_type != A_SYM) return arg_nomatch;
                d = argv[i];
            } else if (tp == A_DEFSYM) {
                obrix_single::SetSymbol(d, obrix_single::sym__);
            } else {
                return arg_notenough;
            }
            break;
        case A_FLOAT:
        case A_DEFFLOAT:
            if (have) {
                if (argv[i].a_type == A_LONG) {
                    d.a_type = A_FLOAT;
                    d.a_w.w_float = (t_atom_float)argv[i].a_w.w_long;
                } else if (argv[i].a_type == A_FLOAT) {
                    d = argv[i];
                } else {
                    return arg_nomatch;
                }
            } else if (tp == A_DEFFLOAT) {
                d.a_type = A_FLOAT;
                d.a_w.w_float = 0;
            } else {
                return arg_notenough;
            }
            break;
        case A_LONG:
        case A_DEFLONG:
            if (have) {
                if (argv[i].a_type == A_LONG) {
                    d = argv[i];
                } else if (argv[i].a_type == A_FLOAT) {
                    d.a_type = A_LONG;
                    d.a_w.w_long = TruncToLong(argv[i].a_w.w_float);
                } else {
                    return arg_nomatch;
                }
            } else if (tp == A_DEFLONG) {
                d.a_type = A_LONG;
                d.a_w.w_long = 0;
            } else {
                return arg_notenough;
            }
            break;
        default:
            // Other codes take the argument as it comes.
            if (!have) return arg_notenough;
            d = argv[i];
            break;
        }
    }
    return arg_ok;
}

// The object being made or freed, for the console lines posted meanwhile;
// the one before it again when the scope ends.
class SpeakerScope {
public:
    SpeakerScope() : before(obrix_defer::Creating(nullptr)) {}
    ~SpeakerScope() { obrix_defer::Creating(before); }
    void set(t_object *who) { obrix_defer::Creating(who); }

private:
    t_object *before;
};

}  // namespace

void *obrix_obj_single::obj_new(const symbol *s, short argc, atom *argv)
{
    Locker lock((obrix_obj_single *)nullptr);
    const char *name = s ? s->s_name : "";

    obrix_class *cls = FindName(s);
    if (!cls) return nullptr;
    if (argc < 0 || !argv) argc = 0;

    int n = argc;
    if (HasAttributes(cls)) n = obrix_base_single::CheckAttrib(argc, argv);

    // Typed creation arguments.
    atom typed[256];
    int cargc = n;
    atom *cargv = argv;
    if (cls->argcount >= 0) {
        switch (ConvertArgs(cls, n, argv, typed)) {
        case arg_ok:
            break;
        case arg_notenough:
            error("%s: %s creation arguments", name, "Not enough");
            return nullptr;
        case arg_toomany:
            error("%s: %s creation arguments", name, "Too many");
            return nullptr;
        case arg_nomatch:
            error("%s: Creation arguments do not match", name);
            return nullptr;
        }
        cargc = cls->argcount;
        cargv = typed;
    }

    // A library whose set-up failed has no host class to make records of.
    if (!getClass(cls)) return nullptr;

    initing = true;
    obrix_hdr *rec = nullptr;
    bool ok = false;
    // what is posted while the object is made is about it
    SpeakerScope speaking;
    try {
        rec = static_cast<obrix_hdr *>(newobject(getClass(cls)));
        if (rec) {
            speaking.set(reinterpret_cast<t_object *>(rec));
            creating_hdr = rec;
            creating_class = cls;
            creating_name = s;
            rec->instance = cls->createfn(cargc, cargv);
            creating_hdr = nullptr;
            creating_class = nullptr;
            creating_name = nullptr;

            ok = rec->instance != nullptr;
            if (ok) {
                if (HasAttributes(cls)) {
                    creating_attr_argc = argc - n;
                    creating_attr_argv = argv + n;
                } else {
                    creating_attr_argc = 0;
                    creating_attr_argv = nullptr;
                }
                ok = rec->instance->Init();
                initing = false;
                if (ok) ok = rec->instance->Finalize();
                creating_attr_argc = 0;
                creating_attr_argv = nullptr;
            }
        }
    } catch (const std::exception &e) {
        error("%s - Exception while creating object: %s", name, e.what());
        ok = false;
    } catch (char *str) {
        error("%s - Exception while creating object: %s", name, str);
        ok = false;
    } catch (...) {
        error("%s - Unknown exception while creating object", name);
        ok = false;
    }
    initing = false;
    // Whatever escaped, the creation state must not outlive this call.
    creating_hdr = nullptr;
    creating_class = nullptr;
    creating_name = nullptr;
    creating_attr_argc = 0;
    creating_attr_argv = nullptr;

    if (!rec) return nullptr;
    if (ok) {
        critical_new(&rec->instance->lock);
        return rec;
    }
    cls->freefn(rec);
    speaking.set(nullptr);   // the record goes
    // The host never sees this record: hand it back rather than leak it.
    // (Its free routine finds no instance and does nothing more.)
    freeobject(reinterpret_cast<t_object *>(rec));
    return nullptr;
}

void obrix_obj_single::obj_free(obrix_hdr *h)
{
    if (!h) return;
    Locker lock((obrix_obj_single *)nullptr);

    obrix_obj_single *o = h->instance;
    if (!o) return;
    obrix_class *cls = FindName(o->thisNameSym());
    if (!cls) return;
    const char *name = o->thisName();
    SpeakerScope speaking;
    speaking.set(reinterpret_cast<t_object *>(h));

    try {
        o->Exit();
        critical_free(o->lock);
        o->lock = nullptr;
        cls->freefn(h);
    } catch (const std::exception &e) {
        error("%s - Exception while destroying object: %s", name, e.what());
    } catch (char *str) {
        error("%s - Exception while destroying object: %s", name, str);
    } catch (...) {
        error("%s - Unknown exception while destroying object", name);
    }
}
