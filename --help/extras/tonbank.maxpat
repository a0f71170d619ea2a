{
	"patcher" : {
		"fileversion" : 1,
		"rect" : [ 100.0, 100.0, 640, 400 ],
		"boxes" : [
			{
				"box" : {
					"id" : "obj-1",
					"maxclass" : "comment",
					"text" : "tonbank - sampler objects for buffer~, version 0.3.2",
					"numinlets" : 1,
					"numoutlets" : 0,
					"outlettype" : [],
					"patching_rect" : [ 10, 10, 600, 20 ]
				}
			},
			{
				"box" : {
					"id" : "obj-2",
					"maxclass" : "newobj",
					"text" : "pcontrol",
					"numinlets" : 1,
					"numoutlets" : 1,
					"outlettype" : [ "" ],
					"patching_rect" : [ 10, 360, 70, 22 ]
				}
			},
			{
				"box" : {
					"id" : "obj-3",
					"maxclass" : "message",
					"text" : "help tbcapture~",
					"numinlets" : 2,
					"numoutlets" : 1,
					"outlettype" : [ "" ],
					"patching_rect" : [ 10, 50, 119, 22 ]
				}
			},
			{
				"box" : {
					"id" : "obj-4",
					"maxclass" : "comment",
					"text" : "tbcapture~: Record signals into a buffer~",
					"numinlets" : 1,
					"numoutlets" : 0,
					"outlettype" : [],
					"patching_rect" : [ 170, 50, 440, 20 ]
				}
			},
			{
				"box" : {
					"id" : "obj-5",
					"maxclass" : "message",
					"text" : "help tbreader~",
					"numinlets" : 2,
					"numoutlets" : 1,
					"outlettype" : [ "" ],
					"patching_rect" : [ 10, 85, 112, 22 ]
				}
			},
			{
				"box" : {
					"id" : "obj-6",
					"maxclass" : "comment",
					"text" : "tbreader~: Play a buffer~ at positions given by a signal",
					"numinlets" : 1,
					"numoutlets" : 0,
					"outlettype" : [],
					"patching_rect" : [ 170, 85, 440, 20 ]
				}
			},
			{
				"box" : {
					"id" : "obj-7",
					"maxclass" : "message",
					"text" : "help tblooper~",
					"numinlets" : 2,
					"numoutlets" : 1,
					"outlettype" : [ "" ],
					"patching_rect" : [ 10, 120, 112, 22 ]
				}
			},
			{
				"box" : {
					"id" : "obj-8",
					"maxclass" : "comment",
					"text" : "tblooper~: Loop a buffer~ at a speed given by a signal",
					"numinlets" : 1,
					"numoutlets" : 0,
					"outlettype" : [],
					"patching_rect" : [ 170, 120, 440, 20 ]
				}
			},
			{
				"box" : {
					"id" : "obj-9",
					"maxclass" : "message",
					"text" : "load tonbank-record-and-loop.maxpat",
					"numinlets" : 2,
					"numoutlets" : 1,
					"outlettype" : [ "" ],
					"patching_rect" : [ 10, 155, 259, 22 ]
				}
			},
			{
				"box" : {
					"id" : "obj-10",
					"maxclass" : "comment",
					"text" : "Open the example.",
					"numinlets" : 1,
					"numoutlets" : 0,
					"outlettype" : [],
					"patching_rect" : [ 300, 155, 300, 20 ]
				}
			},
			{
				"box" : {
					"id" : "obj-11",
					"maxclass" : "message",
					"text" : "load tonbank-scrub.maxpat",
					"numinlets" : 2,
					"numoutlets" : 1,
					"outlettype" : [ "" ],
					"patching_rect" : [ 10, 190, 189, 22 ]
				}
			},
			{
				"box" : {
					"id" : "obj-12",
					"maxclass" : "comment",
					"text" : "Open the example.",
					"numinlets" : 1,
					"numoutlets" : 0,
					"outlettype" : [],
					"patching_rect" : [ 300, 190, 300, 20 ]
				}
			}
		],
		"lines" : [
			{
				"patchline" : {
					"source" : [ "obj-3", 0 ],
					"destination" : [ "obj-2", 0 ]
				}
			},
			{
				"patchline" : {
					"source" : [ "obj-5", 0 ],
					"destination" : [ "obj-2", 0 ]
				}
			},
			{
				"patchline" : {
					"source" : [ "obj-7", 0 ],
					"destination" : [ "obj-2", 0 ]
				}
			},
			{
				"patchline" : {
					"source" : [ "obj-9", 0 ],
					"destination" : [ "obj-2", 0 ]
				}
			},
			{
				"patchline" : {
					"source" : [ "obj-11", 0 ],
					"destination" : [ "obj-2", 0 ]
				}
			}
		]
	}
}
