#pragma once
// Preparation of a loaded physics collection, once for all its users: the
// values the physics layer would refuse are corrected (each correction
// logged with the model's file name), then the materials are made and
// bound to the shapes, the triangle meshes taken from the world's mesh
// cache and the convex meshes made from our cooked blobs and referenced
// from their shapes. Instancing runs the collection through the
// instantiator with a caller's receivers.
//
// Who calls it: the physics-model registry (physics_models.h), under its
// lock, on the thread that loads the model; shell construction instances.
// Walk order everywhere: the collection's models in order, then their
// materials, actors (and their shapes) or joints in order.

class NxuPhysicsCollection;
class NxuUserNotify;
class NxuUserCreate;
class physics_model;

// Validation first, so materials are made from corrected values.
void prepare_collection(NxuPhysicsCollection& collection, const char* name);

void validate_joints(NxuPhysicsCollection& collection, const char* name);
void validate_materials(NxuPhysicsCollection& collection, const char* name);
// Shapes get the material of their index among the materials of their own
// and earlier models (the first made for an index wins), else the world's
// preset 3.
void instantiate_materials(NxuPhysicsCollection& collection);
void instantiate_trimeshes(NxuPhysicsCollection& collection, const char* name);
void instance_convexmeshes(NxuPhysicsCollection& collection);
void setup_mesh_refs(NxuPhysicsCollection& collection);

// Runs the model's collection through the instantiator (nothing for a
// model without one).
void instantiate_ph_model(const physics_model& model, NxuUserNotify* notify, NxuUserCreate* create);
